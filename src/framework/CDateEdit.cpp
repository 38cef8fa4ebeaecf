#include "framework/CDateEdit.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QRegularExpression>

namespace {
// A numeric display format: the patterns that read it, and its separators.
struct TDateFormat {
  QString Separated; // day and month with one or two digits, the separators as written
  QString Packed;    // every part with all its digits, no separators
  QString Separators;
  int SeparatorCount = 0;
  int Day = 0, Month = 0, Year = 0; // capture numbers
  bool Numeric = true;
};

TDateFormat ReadFormat(const QString &AFormat) {
  TDateFormat format;
  int capture = 0;
  for (qsizetype i = 0; i < AFormat.size();) {
    const QChar c = AFormat.at(i);
    qsizetype run = 1;
    while (i + run < AFormat.size() && AFormat.at(i + run) == c)
      ++run;
    i += run;
    if ((c == QLatin1Char('d') || c == QLatin1Char('M')) && run <= 2) {
      (c == QLatin1Char('d') ? format.Day : format.Month) = ++capture;
      format.Separated += QStringLiteral("(\\d{1,2})");
      format.Packed += QStringLiteral("(\\d{2})");
    } else if (c == QLatin1Char('y') && run == 4) {
      format.Year = ++capture;
      format.Separated += QStringLiteral("(\\d{4})");
      format.Packed += QStringLiteral("(\\d{4})");
    } else if (c.isLetter() || c == QLatin1Char('\'')) {
      // Names, two-digit years, times, quoted text: left to the platform alone.
      format.Numeric = false;
    } else {
      format.Separated += QRegularExpression::escape(QString(run, c));
      format.SeparatorCount += int(run);
      if (!format.Separators.contains(c))
        format.Separators += c;
    }
  }
  format.Numeric = format.Numeric && format.Day && format.Month && format.Year;
  return format;
}

// The text after the place typed at, less its first AFields fields: a separator typed takes the
// place of the rest of the section typed in and the separator and section that follow it.
QString DropFields(const QString &AAfter, int AFields, const QString &ASeparators) {
  qsizetype at = 0;
  for (int field = 0; field < AFields; ++field) {
    while (at < AAfter.size() && !ASeparators.contains(AAfter.at(at)))
      ++at;
    if (at == AAfter.size())
      return {};
    ++at;
    while (at < AAfter.size() && !ASeparators.contains(AAfter.at(at)))
      ++at;
  }
  return AAfter.mid(at);
}
} // namespace

TDateEdit::TDateEdit(QWidget *AParent) : QDateEdit(AParent) {}

QDate TDateEdit::DateFromText(const QString &AText) const {
  bool written = false;
  return DateFromText(AText, written);
}

QDate TDateEdit::DateFromText(const QString &AText, bool &AWritten) const {
  AWritten = false;
  const TDateFormat format = ReadFormat(displayFormat());
  if (!format.Numeric)
    return {};
  const QString text = AText.trimmed();
  for (const QString &pattern : {format.Separated, format.Packed}) {
    const QRegularExpressionMatch match = QRegularExpression(QRegularExpression::anchoredPattern(pattern)).match(text);
    if (!match.hasMatch())
      continue;
    AWritten = true;
    const QDate date(match.captured(format.Year).toInt(), match.captured(format.Month).toInt(),
                     match.captured(format.Day).toInt());
    return date.isValid() && date >= minimumDate() && date <= maximumDate() ? date : QDate();
  }
  return {};
}

void TDateEdit::keyPressEvent(QKeyEvent *AEvent) {
  if (AEvent->matches(QKeySequence::Paste)) {
    PasteDate();
    AEvent->accept();
    return;
  }
  const bool plain = !(AEvent->modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier));
  const QChar c = plain && AEvent->text().size() == 1 ? AEvent->text().at(0) : QChar();
  QLineEdit *edit = lineEdit();
  if (FTyping && (edit->hasSelectedText() || edit->cursorPosition() != FCursor)) {
    // The cursor was moved or a part selected since the last key (by the mouse, say): typing
    // starts again from there.
    const int start = edit->selectionStart(), length = int(edit->selectedText().size());
    const int cursor = edit->cursorPosition();
    const QString before = edit->text();
    FinishTyping();
    if (edit->text() == before) {
      if (length > 0)
        edit->setSelection(start, length);
      else
        edit->setCursorPosition(cursor);
    }
  }
  // A digit starts plain typing; a separator alone still moves to the next section, as the
  // platform has it.
  if (!FTyping && c.isDigit() && ReadFormat(displayFormat()).Numeric)
    StartTyping();
  if (FTyping) {
    if (c.isPrint()) {
      // A key that can be no part of a date is refused, as the platform refuses it.
      ShowTyped(FTyped + c);
      AEvent->accept();
      return;
    }
    if (plain && AEvent->key() == Qt::Key_Backspace) {
      if (!FTyped.isEmpty())
        ShowTyped(FTyped.chopped(1));
      AEvent->accept();
      return;
    }
    FinishTyping();
  }
  QDateEdit::keyPressEvent(AEvent);
}

void TDateEdit::focusOutEvent(QFocusEvent *AEvent) {
  FinishTyping();
  QDateEdit::focusOutEvent(AEvent);
}

void TDateEdit::stepBy(int ASteps) {
  FinishTyping();
  QDateEdit::stepBy(ASteps);
}

QValidator::State TDateEdit::validate(QString &AInput, int &APos) const {
  if (FTyping)
    return DateFromText(AInput).isValid() ? QValidator::Acceptable : QValidator::Intermediate;
  // A whole text as pasted from the context menu or dropped: a date in another form is that date,
  // and an impossible one ("31/02/2026") is refused, where the platform would quietly make it
  // another date (the last day of the month).
  bool written = false;
  const QDate date = DateFromText(AInput, written);
  const QString input = AInput;
  const QValidator::State state = QDateEdit::validate(AInput, APos);
  if (written && !date.isValid() && AInput != input) {
    AInput = input;
    return QValidator::Invalid;
  }
  if (state != QValidator::Invalid || !date.isValid())
    return state;
  QDateTime taken = dateTime();
  taken.setDate(date);
  AInput = textFromDateTime(taken);
  APos = int(AInput.size());
  return QValidator::Acceptable;
}

QDateTime TDateEdit::dateTimeFromText(const QString &AText) const {
  const QDate date = DateFromText(AText);
  if (!date.isValid())
    return QDateEdit::dateTimeFromText(AText);
  QDateTime taken = dateTime();
  taken.setDate(date);
  return taken;
}

void TDateEdit::StartTyping() {
  QLineEdit *edit = lineEdit();
  const QString text = edit->text();
  const qsizetype start = edit->hasSelectedText() ? edit->selectionStart() : edit->cursorPosition();
  const qsizetype end = edit->hasSelectedText() ? edit->selectionEnd() : start;
  FTyping = true;
  FDateBeforeTyping = date();
  FBefore = text.left(start);
  FAfter = text.mid(end);
  FTyped.clear();
  FCursor = int(start);
}

bool TDateEdit::ShowTyped(const QString &ATyped) {
  const TDateFormat format = ReadFormat(displayFormat());
  const QString formatText = displayFormat();
  if (ATyped.size() > formatText.size())
    return false;
  int separators = 0;
  for (QChar c : ATyped) {
    if (format.Separators.contains(c))
      ++separators;
    else if (!c.isDigit())
      return false;
  }
  FTyped = ATyped;
  // Keys that write a whole date by themselves (all the separators, or a date without them) are
  // the whole text, whatever was selected.
  const bool whole = separators >= format.SeparatorCount || DateFromText(ATyped).isValid();
  const QString shown = whole ? ATyped : FBefore + ATyped + DropFields(FAfter, separators, format.Separators);
  FCursor = int(whole ? shown.size() : FBefore.size() + ATyped.size());
  QLineEdit *edit = lineEdit();
  edit->setText(shown);
  edit->setCursorPosition(FCursor);
  return true;
}

void TDateEdit::FinishTyping() {
  if (!FTyping)
    return;
  FTyping = false;
  const QDate typed = DateFromText(lineEdit()->text());
  ShowDate(typed.isValid() ? typed : FDateBeforeTyping);
}

void TDateEdit::PasteDate() {
  const QDate pasted = DateFromText(QGuiApplication::clipboard()->text());
  if (!pasted.isValid())
    return;
  FTyping = false;
  ShowDate(pasted);
  selectAll();
}

void TDateEdit::ShowDate(const QDate &ADate) {
  setDate(ADate);
  // An unchanged date would leave a typed text standing; a text already in the display format is
  // left as it is, with its cursor and selection.
  const QString shown = textFromDateTime(dateTime());
  if (lineEdit()->text() != shown)
    lineEdit()->setText(shown);
}
