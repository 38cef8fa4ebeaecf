/*
 * Builds the information line: three 20-pixel-wide marks docked to the left in the order green,
 * orange, red, and a word-wrapping label taking the remaining width. SetInformation shows only the
 * mark whose colour it is given and sets the text. Clear hides all three marks and empties the
 * label, which is also the state the constructor leaves.
 */
#include "vat/CFrame_FiguresIO_Information.h"

#include "framework/CImage.h"
#include "framework/CPanel.h"
#include "framework/CShared_Window.h"

#include <QLabel>

TFrame_FiguresIO_Information::TFrame_FiguresIO_Information(QWidget *AOwner, const QString &AName) : QWidget(AOwner) {
  setObjectName(AName.isEmpty() ? QStringLiteral("Frame_FiguresIO_Information") : AName);
  auto *dock = new TDockLayout(this);
  InformationPanel = new TPanel(this, QStringLiteral("InformationPanel"));
  dock->Add(InformationPanel, TAlign::alClient);

  // References to the member pointers let one call create and fill each of ImageGreen, ImageOrange
  // and ImageRed.
  const auto mark = [this](TImage *&AImage, const char *AName, const char *APicture) {
    AImage = new TImage(InformationPanel, QString::fromLatin1(AName));
    AImage->setFixedWidth(20);
    LoadImageResource(AImage, QString::fromLatin1(APicture));
    InformationPanel->Dock()->Add(AImage, TAlign::alLeft);
  };
  mark(ImageGreen, "ImageGreen", "Info_Green");
  mark(ImageOrange, "ImageOrange", "Warning_Orange");
  mark(ImageRed, "ImageRed", "Error_Red");

  Information = NewLabel(InformationPanel, QStringLiteral("Information"), 0);
  Information->setWordWrap(true);
  Information->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  InformationPanel->Dock()->Add(Information, TAlign::alClient, QMargins(8, 0, 0, 0));
  Clear();
}

void TFrame_FiguresIO_Information::Clear() {
  ImageGreen->hide();
  ImageOrange->hide();
  ImageRed->hide();
  Information->clear();
}

void TFrame_FiguresIO_Information::SetInformation(const QString &AInformation,
                                                  TFrame_FiguresIO_Information_Color AColor) {
  ImageGreen->setVisible(AColor == fficGreen);
  ImageOrange->setVisible(AColor == fficOrange);
  ImageRed->setVisible(AColor == fficRed);
  // The figures' messages break their lines with a lone carriage return.
  QString text = AInformation;
  // "\r\n" is replaced first so that it becomes one break, not two: "A\r\nB" gives "A\nB". Only
  // then does a lone "\r", as in "A\rB", become "\n".
  text.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
  Information->setText(text);
}
