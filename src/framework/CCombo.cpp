/*
 * Gives combo boxes two behaviours. TCombo resets the selection of its editable text after a
 * resize. TComboTexts is a flat list model that keeps only one text per row, in a single
 * QStringList. FillComboTexts refills a combo: when the combo uses TComboTexts at its top level,
 * the refill goes through TComboTexts::Append as one insertion; any other combo gets addItems.
 */
#include "framework/CCombo.h"

#include <QLineEdit>

TCombo::TCombo(QWidget *AParent, const QString &AName) : QComboBox(AParent) {
  if (!AName.isEmpty())
    setObjectName(AName);
}

void TCombo::resizeEvent(QResizeEvent *AEvent) {
  QComboBox::resizeEvent(AEvent);
  // A focused combo keeps the user's selection and cursor. A combo that is not editable has no
  // line edit to reset.
  if (hasFocus() || !lineEdit())
    return;
  lineEdit()->deselect();
  // The cursor goes after the last character, so a 12-character text leaves it at 12 with nothing
  // highlighted.
  lineEdit()->setCursorPosition(int(lineEdit()->text().size()));
}

// The list is flat: a valid parent stands for a child level, and a child level has no rows.
int TComboTexts::rowCount(const QModelIndex &AParent) const { return AParent.isValid() ? 0 : int(FTexts.size()); }

QVariant TComboTexts::data(const QModelIndex &AIndex, int ARole) const {
  // Rows past the end and roles other than the two text roles give an empty value. Both text roles
  // read the same string.
  if (!AIndex.isValid() || AIndex.row() >= FTexts.size() || (ARole != Qt::DisplayRole && ARole != Qt::EditRole))
    return {};
  return FTexts[AIndex.row()];
}

bool TComboTexts::setData(const QModelIndex &AIndex, const QVariant &AValue, int ARole) {
  if (!AIndex.isValid() || AIndex.row() >= FTexts.size() || (ARole != Qt::DisplayRole && ARole != Qt::EditRole))
    return false;
  FTexts[AIndex.row()] = AValue.toString();
  // Both roles are reported as changed because they share one stored string.
  emit dataChanged(AIndex, AIndex, {Qt::DisplayRole, Qt::EditRole});
  return true;
}

Qt::ItemFlags TComboTexts::flags(const QModelIndex &AIndex) const {
  if (!AIndex.isValid())
    return QAbstractListModel::flags(AIndex);
  // What a combo's own items allow.
  return Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemIsEditable | Qt::ItemIsDragEnabled | Qt::ItemIsDropEnabled;
}

bool TComboTexts::insertRows(int ARow, int ACount, const QModelIndex &AParent) {
  // ARow may equal the size, which appends. With 3 items, ARow 3 and ACount 2 inserts rows 3 and
  // 4.
  if (AParent.isValid() || ARow < 0 || ARow > FTexts.size() || ACount < 1)
    return false;
  beginInsertRows(AParent, ARow, ARow + ACount - 1);
  FTexts.insert(ARow, ACount, QString());
  endInsertRows();
  return true;
}

bool TComboTexts::removeRows(int ARow, int ACount, const QModelIndex &AParent) {
  // The whole span must lie inside the list. With 5 items, ARow 3 and ACount 2 passes, while
  // ACount 3 fails.
  if (AParent.isValid() || ARow < 0 || ACount < 1 || ARow + ACount > FTexts.size())
    return false;
  beginRemoveRows(AParent, ARow, ARow + ACount - 1);
  if (ACount == FTexts.size())
    FTexts = QStringList(); // the storage of a long list goes back at once
  else
    FTexts.remove(ARow, ACount);
  endRemoveRows();
  return true;
}

void TComboTexts::Append(const QStringList &ATexts) {
  if (ATexts.isEmpty())
    return;
  const int first = int(FTexts.size());
  // The new rows are announced as one range. For example, 4 items plus 3 texts announce rows 4 to
  // 6.
  beginInsertRows({}, first, first + int(ATexts.size()) - 1);
  if (FTexts.isEmpty())
    FTexts = ATexts; // shared with the caller's list: the texts are stored once
  else
    FTexts.append(ATexts);
  endInsertRows();
}

void FillComboTexts(QComboBox *ACombo, const QStringList &ATexts) {
  ACombo->clear();
  // The clear() call empties the model first, so Append takes the caller's list whole.
  // qobject_cast gives nullptr for any other model. A combo showing a child level of its model
  // falls back to addItems.
  if (auto *texts = qobject_cast<TComboTexts *>(ACombo->model()); texts && ACombo->rootModelIndex() == QModelIndex())
    texts->Append(ATexts);
  else
    ACombo->addItems(ATexts);
}
