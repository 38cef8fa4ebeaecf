#pragma once
// The program's combo box: after a resize its text is not left highlighted, unless the user is
// working in it (it has the focus).

#include <QAbstractListModel>
#include <QComboBox>
#include <QStringList>

class TCombo : public QComboBox {
public:
  explicit TCombo(QWidget *AParent = nullptr, const QString &AName = {});

protected:
  void resizeEvent(QResizeEvent *AEvent) override;
};

// The items of a combo that lists plain texts only (the records of a kind, say): one shared string
// list, which a refill replaces in one step. Item roles other than the text are not kept.
class TComboTexts : public QAbstractListModel {
  Q_OBJECT
public:
  explicit TComboTexts(QObject *AParent = nullptr) : QAbstractListModel(AParent) {}

  int rowCount(const QModelIndex &AParent = {}) const override;
  QVariant data(const QModelIndex &AIndex, int ARole) const override;
  bool setData(const QModelIndex &AIndex, const QVariant &AValue, int ARole) override;
  Qt::ItemFlags flags(const QModelIndex &AIndex) const override;
  bool insertRows(int ARow, int ACount, const QModelIndex &AParent = {}) override;
  bool removeRows(int ARow, int ACount, const QModelIndex &AParent = {}) override;

  // Adds ATexts after the present items, as one insertion.
  void Append(const QStringList &ATexts);

private:
  QStringList FTexts;
};

// Clears ACombo and adds ATexts, as clear() and addItems() do; a combo whose items are
// TComboTexts takes the whole list in one step.
void FillComboTexts(QComboBox *ACombo, const QStringList &ATexts);
