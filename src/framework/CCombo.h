#pragma once
// The program's combo box: after a resize its text is not left highlighted, unless the user is
// working in it (it has the focus).

#include <QComboBox>

class TCombo : public QComboBox {
public:
  explicit TCombo(QWidget *AParent = nullptr, const QString &AName = {});

protected:
  void resizeEvent(QResizeEvent *AEvent) override;
};
