#pragma once
// The program's date picker: a date edit with a calendar popup and a numeric display format such
// as "dd/MM/yyyy".
//
// The platform's date edit judges every keystroke against the sections already there: typed over
// a selection, a whole date such as "15/03/2026" loses its day (the first digits are refused and
// the separator jumps to the next section), or comes out as another date altogether when the day
// is too large for the old month or the year is typed digit by digit. Here a digit starts plain
// typing: the keys typed replace the selection (or go in at the cursor), a separator typed takes
// the place of the section that followed, and keys that write a whole date by themselves are that
// date. A text that reads as a date is the date at once; when the edit is finished (Enter, the
// focus leaves, a step, any other key) a text that is no date gives back the date from before the
// typing. A section typed alone thus still changes only that section. Pasting a whole date takes
// exactly that date. Up and Down, the calendar and everything else are the platform's.

#include <QDateEdit>

class TDateEdit : public QDateEdit {
public:
  explicit TDateEdit(QWidget *AParent = nullptr);

  // The date that AText writes in the display format, blanks around it ignored; day and month may
  // go without their leading zero, and the separators may be left out when every part has all its
  // digits ("15032026"). Invalid for any other text, an impossible date, or a date outside the
  // edit's range.
  QDate DateFromText(const QString &AText) const;

protected:
  void keyPressEvent(QKeyEvent *AEvent) override;
  void focusOutEvent(QFocusEvent *AEvent) override;
  void stepBy(int ASteps) override;
  QValidator::State validate(QString &AInput, int &APos) const override;
  QDateTime dateTimeFromText(const QString &AText) const override;

private:
  // As DateFromText; AWritten tells whether AText has the form of a date, possible or not.
  QDate DateFromText(const QString &AText, bool &AWritten) const;
  void StartTyping();
  // Shows the text that the keys typed so far make; false (nothing shown) when ATyped can never
  // become part of a date.
  bool ShowTyped(const QString &ATyped);
  // Ends plain typing: a text that reads as a date is that date (in the display format from now
  // on), any other text gives back the date from before the typing.
  void FinishTyping();
  // Pastes the clipboard's text: a whole date replaces the date, anything else changes nothing.
  void PasteDate();
  void ShowDate(const QDate &ADate);

  bool FTyping = false;
  QDate FDateBeforeTyping;
  // The text before and after the selection (or the cursor) when typing began, and the keys typed.
  QString FBefore, FAfter, FTyped;
  int FCursor = 0; // where the typing left the cursor
};
