#include "vat/CFrame_VAT100.h"

#include "framework/CCombo.h"
#include "framework/CPanel.h"
#include "framework/CShared_Window.h"
#include "records/CGlobal.h"
#include "vat/CFiguresIO.h"
#include "vat/CVAT_ReturnBoxes.h"

#include <QAbstractItemModel>
#include <QCollator>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QValidator>

#include <algorithm>

const QString KNilReturnBoxWarning =
    QStringLiteral("The figure is assumed to be zero because Nil VAT return is selected (ticked).");

namespace {
const unsigned KRowColor = 0xDCDBB4;   // red 180, green 219, blue 220
const unsigned KAccentColor = 0x8C9201; // red 1, green 146, blue 140: box 5's row and the box numbers

// Letters become capitals as they are typed or pasted.
class TUpperCaseValidator : public QValidator {
public:
  using QValidator::QValidator;
  State validate(QString &AInput, int &) const override {
    AInput = AInput.toUpper();
    return Acceptable;
  }
};

// Limits what the user types into a line edit to AMaxLength characters. QLineEdit's own length
// limit would also cut a text the program sets (a stored setting, a cell picked in the preview),
// and a cut address names another cell: "AB15001" became "AB1500". A text set by the program is
// kept whole; typing may shorten it but never lengthen it past the limit. Only the user's edits
// (textEdited) are checked and undone; the text before each change is kept from textChanged.
void LimitTyping(QLineEdit *AEdit, int AMaxLength) {
  auto *Before = new QString(AEdit->text());
  QObject::connect(AEdit, &QObject::destroyed, [Before] { delete Before; });
  QObject::connect(AEdit, &QLineEdit::textEdited, AEdit, [AEdit, AMaxLength, Before](const QString &AText) {
    if (AText.size() > AMaxLength && AText.size() > Before->size()) {
      int Cursor = AEdit->cursorPosition() - int(AText.size() - Before->size());
      AEdit->setText(*Before);
      AEdit->setCursorPosition(std::max(Cursor, 0));
    }
  });
  // The text itself, not the signal's copy: after a refused edit the line edit still reports the
  // refused text once.
  QObject::connect(AEdit, &QLineEdit::textChanged, AEdit, [AEdit, Before] { *Before = AEdit->text(); });
}

void SetLabelBackground(QLabel *ALabel, const QColor &AColor) {
  QPalette pal = ALabel->palette();
  pal.setColor(QPalette::Window, AColor);
  ALabel->setPalette(pal);
  ALabel->setAutoFillBackground(true);
}

// The sheet list stays in alphabetical order however its names are added, and adding names never
// replaces the sheet name already typed or restored in the box.
void KeepSheetListSorted(TCombo *ACombo) {
  auto *text = new QString;
  auto *busy = new bool(false);
  QObject::connect(ACombo, &QObject::destroyed, [text, busy] {
    delete text;
    delete busy;
  });
  QAbstractItemModel *model = ACombo->model();
  QObject::connect(model, &QAbstractItemModel::rowsAboutToBeInserted, ACombo, [ACombo, text, busy] {
    if (!*busy)
      *text = ACombo->currentText();
  });
  QObject::connect(model, &QAbstractItemModel::rowsInserted, ACombo, [ACombo, text, busy] {
    if (*busy)
      return;
    *busy = true;
    QStringList names;
    for (int i = 0; i < ACombo->count(); ++i)
      names << ACombo->itemText(i);
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::stable_sort(names.begin(), names.end(),
                     [&collator](const QString &A, const QString &B) { return collator.compare(A, B) < 0; });
    for (int i = 0; i < names.size(); ++i)
      ACombo->setItemText(i, names[i]);
    ACombo->setCurrentIndex(-1);
    ACombo->setEditText(*text);
    *busy = false;
  });
}
} // namespace

TFrame_VAT100::TFrame_VAT100(QWidget *AOwner, const QString &AName) : QWidget(AOwner) {
  setObjectName(AName.isEmpty() ? QStringLiteral("Frame_VAT100") : AName);
  QFont f = font();
  f.setPixelSize(13);
  setFont(f);
  setAutoFillBackground(true);
  QPalette pal = palette();
  pal.setColor(QPalette::Window, Qt::white);
  setPalette(pal);

  auto *dock = new TDockLayout(this);
  VAT100Panel = new TPanel(this, QStringLiteral("VAT100Panel"));
  dock->Add(VAT100Panel, TAlign::alClient, QMargins(16, 16, 16, 16));

  const QColor accent = TColorToQColor(KAccentColor);
  // The designed width, or the longest line in the font at hand when that is wider: the
  // descriptions were laid out for a narrower typeface and must keep to two lines. Box 5 leaves
  // room for "Pay" or "Reclaim".
  int descriptionWidth = 380;
  const QFontMetrics metrics(font());
  for (int box = 1; box <= KVATBoxCount; ++box)
    for (const QString &line : VAT_BoxDescription(box).split(QStringLiteral("\r\n")))
      descriptionWidth = std::max(descriptionWidth, metrics.horizontalAdvance(line) + 4);
  for (int box = 1; box <= KVATBoxCount; ++box) {
    TFrame_VAT100_Box &b = FBoxes[box - 1];
    const QString prefix = QStringLiteral("VAT100Box%1").arg(box);
    const bool net = box == 5;
    b.Panel = new TPanel(VAT100Panel, prefix + QStringLiteral("Panel"));
    b.Panel->setFixedHeight(34);
    b.Panel->SetColor(net ? accent : TColorToQColor(KRowColor));

    b.Label = NewLabel(b.Panel, prefix + QStringLiteral("Label"), 16, Qt::white, QStringLiteral("%1  ").arg(box));
    b.Label->setFixedWidth(40);
    b.Label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    SetLabelBackground(b.Label, accent);

    QString description = VAT_BoxDescription(box);
    description.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    b.Description = NewLabel(b.Panel, prefix + QStringLiteral("Description"), 0, net ? QColor(Qt::white) : QColor(),
                             description);
    b.Description->setFixedWidth(net ? descriptionWidth - 40 : descriptionWidth);
    b.Description->setWordWrap(true);
    b.Description->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);

    b.Amount = NewLabel(b.Panel, prefix + QStringLiteral("Amount"), 0, net ? QColor(Qt::white) : QColor(),
                        box <= 5 ? QStringLiteral("999,999,999.99") : QStringLiteral("999,999,999"));
    b.Amount->setAlignment(Qt::AlignRight | Qt::AlignVCenter);

    b.Sheet = new TCombo(b.Panel, prefix + QStringLiteral("Sheet"));
    b.Sheet->setEditable(true);
    b.Sheet->setInsertPolicy(QComboBox::NoInsert);
    b.Sheet->setMaxVisibleItems(16);
    LimitTyping(b.Sheet->lineEdit(), 64);
    b.Sheet->setFixedWidth(160);
    KeepSheetListSorted(b.Sheet);

    b.Cell = new QLineEdit(b.Panel);
    b.Cell->setObjectName(prefix + QStringLiteral("Cell"));
    b.Cell->setValidator(new TUpperCaseValidator(b.Cell));
    LimitTyping(b.Cell, 6);
    b.Cell->setFixedWidth(80);

    TDockLayout *row = b.Panel->Dock();
    row->Add(b.Label, TAlign::alLeft);
    row->Add(b.Description, TAlign::alLeft, QMargins(8, 0, 0, 0));
    if (net) {
      LabelPayReclaim = NewLabel(b.Panel, QStringLiteral("LabelPayReclaim"), 0, Qt::white);
      LabelPayReclaim->setFixedWidth(50);
      LabelPayReclaim->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
      row->Add(LabelPayReclaim, TAlign::alLeft);
    }
    row->Add(b.Cell, TAlign::alRight, QMargins(4, 5, 5, 5));
    row->Add(b.Sheet, TAlign::alRight, QMargins(8, 5, 0, 5));
    row->Add(b.Amount, TAlign::alClient, QMargins(8, 0, 16, 0));
    VAT100Panel->Dock()->Add(b.Panel, TAlign::alTop, QMargins(0, box == 1 ? 0 : 4, 0, 0));
  }

  FBoxFigures = std::make_unique<TFiguresIO>(KVATBoxCount);
  ResetBoxes();
}

TFrame_VAT100::~TFrame_VAT100() = default;

const TFrame_VAT100_Box &TFrame_VAT100::Box(int ABox) const {
  if (ABox < 1 || ABox > KVATBoxCount)
    throw EVornalkError(QStringLiteral("There is no VAT box %1.").arg(ABox));
  return FBoxes[ABox - 1];
}

void TFrame_VAT100::ClearBoxHints() {
  for (const TFrame_VAT100_Box &b : FBoxes)
    b.Panel->setToolTip(QString());
}

void TFrame_VAT100::UpdatePayReclaim() {
  LabelPayReclaim->clear();
  if (!FBoxFigures->Errors().isEmpty())
    return;
  // The amounts as shown decide, so the word always matches what the user reads.
  TMoney box3 = 0, box4 = 0;
  if (!TryTextToMoney(NumericChars(FBoxes[2].Amount->text()), box3) ||
      !TryTextToMoney(NumericChars(FBoxes[3].Amount->text()), box4))
    return;
  if (box3 > box4)
    LabelPayReclaim->setText(QStringLiteral("Pay"));
  else if (box3 < box4)
    LabelPayReclaim->setText(QStringLiteral("Reclaim"));
}

void TFrame_VAT100::CopyDataOutToLabels() {
  for (int i = 0; i < 4; ++i)
    FBoxes[i].Amount->setText(FBoxFigures->DataOutAsString(i));
  UpdatePayReclaim();
  for (int i = 4; i < KVATBoxCount; ++i)
    FBoxes[i].Amount->setText(FBoxFigures->DataOutAsString(i));
}

void TFrame_VAT100::ResetBoxes() {
  FBoxFigures->Clear();
  ClearBoxHints();
  for (const TFrame_VAT100_Box &b : FBoxes)
    SetLabelBackground(b.Label, TColorToQColor(KAccentColor));
  CopyDataOutToLabels();
}

void TFrame_VAT100::SetBoxOutValues(const QStringList &AValues) {
  if (AValues.size() != KVATBoxCount)
    throw EVornalkError(QStringLiteral("A VAT return has nine boxes, not %1.").arg(AValues.size()));
  for (int i = 0; i < KVATBoxCount; ++i)
    FBoxFigures->SetDataOutAsFloat(i, AValues[i], VAT_BoxDecimals(i + 1));
  CopyDataOutToLabels();
}

void TFrame_VAT100::SetNilReturn(bool ANilReturn) {
  ResetBoxes();
  if (!ANilReturn)
    return;
  SetBoxOutValues(QStringList(KVATBoxCount, QStringLiteral("0")));
  for (int i = 0; i < KVATBoxCount; ++i)
    FBoxFigures->SetDataHint(i, KNilReturnBoxWarning, FBoxes[i].Panel, FBoxes[i].Label, false);
}

void TFrame_VAT100::XLSControls(bool AVisible) {
  for (const TFrame_VAT100_Box &b : FBoxes) {
    b.Sheet->setVisible(AVisible);
    b.Cell->setVisible(AVisible);
  }
}
