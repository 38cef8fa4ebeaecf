/*
 * Builds a two-line legend inside one client-filling panel. A lambda makes each line as a
 * 20-pixel-high panel, with a 20 by 20 picture docked left and a label filling the rest, then
 * docks it to the top. Both lines start hidden, and SetIndicators shows or hides each one on its
 * own.
 */
#include "vat/CFrame_FiguresIO_Indicators.h"

#include "framework/CImage.h"
#include "framework/CPanel.h"
#include "framework/CShared_Window.h"

#include <QLabel>

TFrame_FiguresIO_Indicators::TFrame_FiguresIO_Indicators(QWidget *AOwner, const QString &AName) : QWidget(AOwner) {
  setObjectName(AName.isEmpty() ? QStringLiteral("Frame_FiguresIO_Indicators") : AName);
  auto *dock = new TDockLayout(this);
  IndicatorsPanel = new TPanel(this, QStringLiteral("IndicatorsPanel"));
  dock->Add(IndicatorsPanel, TAlign::alClient);

  // Takes references to the member pointers so that one call fills a panel, an image and a label
  // field. Their object names join AColor to the role, as in "OrangeImage".
  const auto line = [this](TPanel *&APanel, TImage *&AImage, QLabel *&ALabel, const QString &AColor,
                           const char *APicture, const QString &AText) {
    APanel = new TPanel(IndicatorsPanel, AColor + QStringLiteral("Panel"));
    APanel->setFixedHeight(20);
    AImage = new TImage(APanel, AColor + QStringLiteral("Image"));
    AImage->setFixedSize(20, 20);
    LoadImageResource(AImage, QString::fromLatin1(APicture));
    ALabel = NewLabel(APanel, AColor + QStringLiteral("Label"), 0, {}, AText);
    ALabel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    APanel->Dock()->Add(AImage, TAlign::alLeft);
    APanel->Dock()->Add(ALabel, TAlign::alClient, QMargins(8, 0, 0, 0));
    // Docked in creation order, so the orange line always stands above the red one.
    IndicatorsPanel->Dock()->Add(APanel, TAlign::alTop);
  };
  line(OrangePanel, OrangeImage, OrangeLabel, QStringLiteral("Orange"), "Warning_Orange",
       QStringLiteral("Orange is a warning."));
  line(RedPanel, RedImage, RedLabel, QStringLiteral("Red"), "Error_Red", QStringLiteral("Red is an error."));
  // Nothing is flagged until a caller reports an error or a warning.
  SetIndicators(false, false);
}

void TFrame_FiguresIO_Indicators::SetIndicators(bool AError, bool AWarning) {
  OrangePanel->setVisible(AWarning);
  RedPanel->setVisible(AError);
}
