#pragma once
// What every dialog and window of the program shares: white, the program's font, modal results
// as the platform numbers them, a creation handler that runs once the whole object exists (so
// that descendants' SetHints and FormCreate take part) and a close handler for every way of
// closing.

#include <QDialog>

class QAbstractButton;

class TForm : public QDialog {
  Q_OBJECT
public:
  explicit TForm(QWidget *AOwner);

  // Runs the creation handler now, when it has not run yet; showing the window does the same.
  void EnsureCreated();

  // Setting a result other than mrNone closes the window with it once the current handler has
  // returned; a click handler may set mrNone again to keep the window open.
  void SetModalResult(int AResult);
  int ModalResult() const { return FModalResult; }
  // A click on AButton sets AResult as the modal result (before the button's own handlers run).
  void SetButtonModalResult(QAbstractButton *AButton, int AResult);
  // The button that Esc presses.
  void SetCancelButton(QAbstractButton *AButton) { FCancelButton = AButton; }

  // Sets the client area's size (fixed when AFixed).
  void SetClientSize(int AWidth, int AHeight, bool AFixed);

  // The modal loop, run as every modal loop of the program is (ExecModal): none opens once the
  // program is ending, and one that ends because it is ending abandons the caller.
  int exec() override;

  void setVisible(bool AVisible) override;
  void done(int AResult) override;
  void reject() override;

protected:
  // The creation handler (OnCreate). Descendants call the inherited one first.
  virtual void FormCreate() {}
  // Each descendant assigns its control hints here.
  virtual void SetHints() {}
  // Runs however the window is closed, before it hides.
  virtual void FormClose() {}

  void keyPressEvent(QKeyEvent *AEvent) override;
  void closeEvent(QCloseEvent *AEvent) override;

private:
  bool FCreated = false;
  bool FClosing = false;
  bool FInDone = false;
  int FModalResult = 0;
  QAbstractButton *FCancelButton = nullptr;
};
