#include "framework/CGrid.h"

#include "framework/CApplication.h"
#include "framework/CShared_Window.h"
#include "records/CGlobal.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScopedValueRollback>
#include <QScrollBar>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QToolTip>
#include <algorithm>

const QColor KGridAccent = TColorToQColor(0x8C9201);
const QColor KGrid3DLight(227, 227, 227);

bool IsBitSet(int AValue, int ABit) { return (static_cast<unsigned>(AValue) >> (ABit % 32)) & 1u; }

namespace {
QColor Darken(const QColor &AColor, int APercent) {
  const TColor bgr = TColor(AColor.red()) | TColor(AColor.green()) << 8 | TColor(AColor.blue()) << 16;
  return TColorToQColor(DarkenColor(bgr, quint8(APercent)));
}

Qt::Alignment HAlign(int AAlignment) {
  return AAlignment == KGridAlignCentre  ? Qt::AlignHCenter
         : AAlignment == KGridAlignRight ? Qt::AlignRight
                                         : Qt::AlignLeft;
}

// The narrowest a text is condensed to fit its cell before it is cut short instead; below this the
// letters start to look squeezed.
constexpr int KMinFitStretch = 88;

// A title or cell text on one line inside its own cell: a text wider than the cell is drawn a
// little condensed and, when that is not enough, cut short with an ellipsis; the drawing is
// clipped to the cell, so it never runs into its neighbours (a right-aligned text would otherwise
// spill to the left, a left-aligned one to the right).
void DrawCellText(QPainter *APainter, const QRect &ACell, int AAlignment, const QString &AText) {
  APainter->save();
  APainter->setClipRect(ACell, Qt::IntersectClip);
  QFont font = APainter->font();
  const QString text = FitText(font, AText, ACell.width());
  APainter->setFont(font);
  APainter->drawText(ACell, HAlign(AAlignment) | Qt::AlignVCenter | Qt::TextSingleLine, text);
  APainter->restore();
}
} // namespace

QString FitText(QFont &AFont, const QString &AText, int AWidth) {
  const int full = QFontMetrics(AFont).horizontalAdvance(AText);
  if (full <= AWidth || full <= 0)
    return AText;
  // Glyph widths round differently when condensed, so the first guess is checked and lowered.
  for (int stretch = qMin(99, 100 * AWidth / full); stretch >= KMinFitStretch; --stretch) {
    AFont.setStretch(stretch);
    if (QFontMetrics(AFont).horizontalAdvance(AText) <= AWidth)
      return AText;
  }
  AFont.setStretch(KMinFitStretch);
  return QFontMetrics(AFont).elidedText(AText, Qt::ElideRight, AWidth);
}

// The grid's cells: one string list per row, shared with the list the rows came in (a page filled
// from the data store stores each row once), read as the cell texts of a table whose items all
// hold text only.
class TGridModel : public QAbstractTableModel {
public:
  explicit TGridModel(QObject *AParent) : QAbstractTableModel(AParent), FRows(1) {}

  int rowCount(const QModelIndex &AParent = {}) const override { return AParent.isValid() ? 0 : int(FRows.size()); }
  int columnCount(const QModelIndex &AParent = {}) const override { return AParent.isValid() ? 0 : FColumns; }

  QVariant data(const QModelIndex &AIndex, int ARole) const override {
    if (!AIndex.isValid() || (ARole != Qt::DisplayRole && ARole != Qt::EditRole))
      return {};
    return Text(AIndex.row(), AIndex.column());
  }

  Qt::ItemFlags flags(const QModelIndex &AIndex) const override {
    if (!AIndex.isValid())
      return Qt::ItemIsDropEnabled;
    // What a table's text item allows; the grid itself never edits, drags or checks a cell.
    return Qt::ItemIsSelectable | Qt::ItemIsUserCheckable | Qt::ItemIsEnabled | Qt::ItemIsDragEnabled |
           Qt::ItemIsDropEnabled | Qt::ItemIsEditable;
  }

  QVariant headerData(int ASection, Qt::Orientation AOrientation, int ARole) const override {
    if (AOrientation == Qt::Horizontal && (ARole == Qt::DisplayRole || ARole == Qt::EditRole) && ASection >= 0 &&
        ASection < FTitles.size() && ASection < FColumns)
      return FTitles[ASection];
    return QAbstractTableModel::headerData(ASection, AOrientation, ARole);
  }

  // The text of a cell; empty outside the table.
  QString Text(int ARow, int ACol) const {
    if (ARow < 0 || ARow >= FRows.size() || ACol < 0 || ACol >= FColumns)
      return {};
    return FRows[ARow].value(ACol);
  }

  // The title of column ACol as given, whether or not the table has that column yet; empty when
  // none was given.
  QString Title(int ACol) const { return ACol >= 0 && ACol < FTitles.size() ? FTitles[ACol] : QString(); }

  void SetTitles(const QStringList &ATitles) {
    FTitles = ATitles;
    if (FColumns > 0)
      emit headerDataChanged(Qt::Horizontal, 0, FColumns - 1);
  }

  void SetColumnCount(int AColumns) {
    if (AColumns < 0 || AColumns == FColumns)
      return;
    if (AColumns > FColumns)
      beginInsertColumns({}, FColumns, AColumns - 1);
    else
      beginRemoveColumns({}, AColumns, FColumns - 1);
    // Texts beyond the columns a row had are gone for good, as they would be from a table: a
    // column added later starts empty.
    const int keep = qMin(FColumns, AColumns);
    if (std::any_of(FRows.cbegin(), FRows.cend(), [keep](const QStringList &ARow) { return ARow.size() > keep; }))
      for (QStringList &row : FRows)
        if (row.size() > keep)
          row = row.first(keep);
    const bool inserting = AColumns > FColumns;
    FColumns = AColumns;
    if (inserting)
      endInsertColumns();
    else
      endRemoveColumns();
  }

  // Puts ARows at rows AFirst on (AFirst at most the row count): rows that are there take the new
  // texts, the others are added after them.
  void Put(int AFirst, const QList<QStringList> &ARows) {
    const int old = int(FRows.size());
    const int end = AFirst + int(ARows.size());
    if (end > old) {
      beginInsertRows({}, old, end - 1);
      if (AFirst == 0) {
        FRows = ARows;
      } else {
        for (int i = 0; i < ARows.size(); ++i)
          if (AFirst + i < old)
            FRows[AFirst + i] = ARows[i];
          else
            FRows.append(ARows[i]);
      }
      endInsertRows();
    } else {
      for (int i = 0; i < ARows.size(); ++i)
        FRows[AFirst + i] = ARows[i];
    }
    if (AFirst < old && AFirst < end && FColumns > 0)
      emit dataChanged(index(AFirst, 0), index(qMin(old, end) - 1, FColumns - 1));
  }

  // Keeps the first ARows rows, of which the last one is left blank.
  void CutTo(int ARows) {
    if (FRows.size() > ARows) {
      beginRemoveRows({}, ARows, int(FRows.size()) - 1);
      // A copy of the rows kept, so the long list's storage goes back at once.
      FRows = FRows.first(ARows);
      endRemoveRows();
    }
    FRows.last() = QStringList();
    if (FColumns > 0)
      emit dataChanged(index(ARows - 1, 0), index(ARows - 1, FColumns - 1));
  }

private:
  QList<QStringList> FRows;
  QStringList FTitles;
  int FColumns = 0;
};

// Draws every data cell: background (callback, darkened when selected), text or actions.
class TGridDelegate : public QStyledItemDelegate {
public:
  explicit TGridDelegate(TGrid *AGrid) : QStyledItemDelegate(AGrid), FGrid(AGrid) {}

  void paint(QPainter *APainter, const QStyleOptionViewItem &AOption, const QModelIndex &AIndex) const override {
    const int col = AIndex.column();
    const int row = AIndex.row() + 1;
    const QRect r = AOption.rect;
    APainter->save();
    // Nothing a cell draws (an action caption wider than its slot included) reaches the next cell.
    APainter->setClipRect(r, Qt::IntersectClip);
    APainter->fillRect(r, FGrid->CellBackground(col, row));
    APainter->setFont(FGrid->font());
    const bool enabled = FGrid->isEnabled();
    if (col == FGrid->FActionsColumn && !FGrid->FActionCaptions.isEmpty()) {
      for (int i = 0; i < FGrid->FActionCaptions.size(); ++i) {
        const bool on = FGrid->ActionEnabled(i, row);
        QColor colour = KGrid3DLight;
        if (on && FGrid->FAction == i && FGrid->FActionRow == row)
          colour = KGridAccent;
        else if (on && enabled && !FGrid->FEmpty)
          colour = Qt::black;
        APainter->setPen(colour);
        QFont font;
        const QString caption = FGrid->ActionCaption(r, i, font);
        APainter->setFont(font);
        APainter->drawText(FGrid->SlotTextRect(r, i), Qt::AlignCenter | Qt::TextSingleLine, caption);
      }
    } else {
      QString text = FGrid->FModel->Text(AIndex.row(), col);
      const int alignment = FGrid->ColumnAlignment(col);
      if (alignment == KGridAlignLeft)
        text.prepend(QLatin1Char(' '));
      else if (alignment == KGridAlignRight)
        text.append(QLatin1Char(' '));
      APainter->setPen(Qt::black);
      DrawCellText(APainter, r, alignment, text);
    }
    APainter->restore();
  }

private:
  TGrid *FGrid;
};

// Pixels kept free at each side of a header title.
constexpr int KHeaderTitleMargin = 3;

// The header row: accent background (3D-light when the grid is disabled), white titles.
class TGridHeader : public QHeaderView {
public:
  explicit TGridHeader(TGrid *AGrid) : QHeaderView(Qt::Horizontal, AGrid), FGrid(AGrid) {}

protected:
  void paintSection(QPainter *APainter, const QRect &ARect, int ASection) const override {
    // The colour callback is asked for header cells too (and must cope with row 0); the header
    // colour is painted over its answer.
    (void)FGrid->CellBackground(ASection, 0);
    APainter->save();
    APainter->fillRect(ARect, FGrid->isEnabled() ? KGridAccent : KGrid3DLight);
    APainter->setPen(QColor(255, 255, 255));
    APainter->setFont(FGrid->font());
    const QString title = FGrid->FModel->Title(ASection);
    // A title is fitted inside a small margin of its section, so that two long titles side by side
    // never run into each other.
    DrawCellText(APainter, ARect.adjusted(KHeaderTitleMargin, 0, -KHeaderTitleMargin, 0),
                 FGrid->ColumnAlignment(ASection), title);
    APainter->restore();
  }

private:
  TGrid *FGrid;
};

TGrid::TGrid(QWidget *AParent, const QString &AName) : QTableView(AParent), FModel(new TGridModel(this)) {
  if (!AName.isEmpty())
    setObjectName(AName);
  setModel(FModel);
  setHorizontalHeader(new TGridHeader(this));
  horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  horizontalHeader()->setStretchLastSection(false);
  horizontalHeader()->setHighlightSections(false);
  horizontalHeader()->setFixedHeight(25);
  // A narrow column (a row number at a few per cent) keeps the width it is given; the header's
  // own minimum would widen it and push the last column past the right edge.
  horizontalHeader()->setMinimumSectionSize(1);
  verticalHeader()->hide();
  verticalHeader()->setMinimumSectionSize(1);
  verticalHeader()->setDefaultSectionSize(25);
  verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  setItemDelegate(new TGridDelegate(this));
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setSelectionBehavior(QAbstractItemView::SelectRows);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  setFrameShape(QFrame::NoFrame);
  setShowGrid(true);
  setWordWrap(false);
  setTabKeyNavigation(false);
  setMouseTracking(true);
  viewport()->setMouseTracking(true);

  FPopup = new QMenu(this);
  FPopupCopySelected = FPopup->addAction(QStringLiteral("Copy Selected"));
  FPopupCopyAll = FPopup->addAction(QStringLiteral("Copy All"));
  connect(FPopupCopySelected, &QAction::triggered, this, Guarded([this] { CopySelected(); }));
  connect(FPopupCopyAll, &QAction::triggered, this, Guarded([this] { CopyAll(); }));
  setContextMenuPolicy(Qt::DefaultContextMenu);
}

TGrid::~TGrid() = default;

void TGrid::SetColumns(const QStringList &AColumnTitles, const QList<int> &AColumnAlignments,
                       const QList<double> &AColumnSizes, const QStringList &AActionCaptions,
                       const QStringList &AActionHints, int AActionsColumn, const QList<int> &ACopyColumns,
                       TGrid_ActionClickedEvent AActionClicked,
                       TGrid_GetCellBackgroundColorEvent AGetCellBackgroundColor) {
  if (!AActionCaptions.isEmpty()) {
    FActionCaptions = AActionCaptions;
    FActionsColumn = AActionsColumn;
  }
  if (!AActionHints.isEmpty())
    FActionHints = AActionHints;
  FColumnAlignments = AColumnAlignments;
  FColumnSizes = AColumnSizes;
  // The titles go in before the column count changes, so that anyone told of a moved current cell
  // on the way already reads the new ones.
  FModel->SetTitles(AColumnTitles);
  setColumnCount(int(AColumnTitles.size()));
  FCopyColumns = ACopyColumns;
  FOnActionClicked = std::move(AActionClicked);
  FOnGetCellBackgroundColor = std::move(AGetCellBackgroundColor);
  LayoutColumns();
}

void TGrid::AddRow(const QStringList &AColumns) {
  const int r = FEmpty ? 0 : rowCount();
  FActionsEnabled.append(0xFF);
  FEmpty = false;
  FModel->Put(r, {AColumns});
  FPopupCopyAll->setVisible(RowCount() > 2);
  viewport()->update();
}

void TGrid::AddRows(const QList<QStringList> &ARows) {
  if (ARows.isEmpty())
    return;
  // A long list goes in as one insertion, so the view and its headers do their bookkeeping once;
  // its rows are kept as they came.
  const int first = FEmpty ? 0 : rowCount();
  FActionsEnabled.insert(FActionsEnabled.size(), ARows.size(), quint8(0xFF));
  FEmpty = false;
  FModel->Put(first, ARows);
  FPopupCopyAll->setVisible(RowCount() > 2);
  viewport()->update();
}

void TGrid::Clear() {
  FActionsEnabled.clear();
  FEmpty = true;
  FPopupCopyAll->setVisible(false);
  FModel->CutTo(1);
  // A click after a refill must never act on a row or an action that is no longer there.
  LeaveHover();
  FAction = -1;
  FActionRow = -1;
  viewport()->update();
}

QString TGrid::CopyRow(int ARow) const {
  QString text;
  for (int c : FCopyColumns) {
    if (!text.isEmpty())
      text += QLatin1Char(',');
    text += Cells(c, ARow);
  }
  return text;
}

void TGrid::SetHighlightSelectedRow(bool AValue) {
  FHighlightSelectedRow = AValue;
  viewport()->update();
}

QString TGrid::Cells(int ACol, int ARow) const {
  if (ARow == 0)
    return FModel->Title(ACol);
  return FModel->Text(ARow - 1, ACol);
}

int TGrid::Row() const {
  const QModelIndex current = currentIndex();
  return current.isValid() ? current.row() + 1 : 0;
}

int TGrid::rowCount() const { return FModel->rowCount(); }

int TGrid::columnCount() const { return FModel->columnCount(); }

void TGrid::setColumnCount(int AColumns) { FModel->SetColumnCount(AColumns); }

int TGrid::currentRow() const { return currentIndex().row(); }

int TGrid::currentColumn() const { return currentIndex().column(); }

void TGrid::setCurrentCell(int ARow, int AColumn) { setCurrentIndex(FModel->index(ARow, AColumn)); }

void TGrid::currentChanged(const QModelIndex &ACurrent, const QModelIndex &APrevious) {
  QTableView::currentChanged(ACurrent, APrevious);
  emit currentCellChanged(ACurrent.row(), ACurrent.column(), APrevious.row(), APrevious.column());
}

void TGrid::SetRow(int ARow) {
  if (ARow >= 1 && ARow <= rowCount())
    setCurrentCell(ARow - 1, std::max(0, currentColumn()));
}

bool TGrid::ActionEnabled(int AAction, int ARow) const {
  return ARow >= 1 && ARow - 1 < FActionsEnabled.size() && IsBitSet(FActionsEnabled[ARow - 1], AAction);
}

QString TGrid::ActionCaption(const QRect &ACell, int AAction, QFont &AFont) const {
  AFont = font();
  AFont.setUnderline(true);
  return FitText(AFont, FActionCaptions[AAction], ACell.width() / int(FActionCaptions.size()));
}

QRect TGrid::SlotTextRect(const QRect &ACell, int AAction) const {
  const int n = int(FActionCaptions.size());
  const int slotWidth = ACell.width() / n;
  const QRect slot(ACell.left() + AAction * slotWidth, ACell.top(), slotWidth, ACell.height());
  QFont f;
  const QString caption = ActionCaption(ACell, AAction, f);
  const QFontMetrics fm(f);
  const QSize text(fm.horizontalAdvance(caption), fm.height());
  return QRect(slot.left() + (slot.width() - text.width()) / 2, slot.top() + (slot.height() - text.height()) / 2,
               text.width(), text.height());
}

QRect TGrid::ActionRect(int AAction, int ARow) const {
  if (FActionsColumn < 0 || AAction < 0 || AAction >= FActionCaptions.size() || ARow < 1)
    return {};
  return SlotTextRect(visualRect(model()->index(ARow - 1, FActionsColumn)), AAction);
}

QColor TGrid::CellBackground(int ACol, int ARow) const {
  QColor background(255, 255, 255);
  if (!FEmpty && FOnGetCellBackgroundColor) {
    const QColor asked = FOnGetCellBackgroundColor(const_cast<TGrid *>(this), ACol, ARow);
    if (asked.isValid())
      background = asked;
  }
  if (ARow > 0 && !FEmpty && ARow == Row() && FHighlightSelectedRow)
    background = Darken(background, 10);
  return background;
}

void TGrid::LayoutColumns() {
  if (FColumnSizes.isEmpty())
    return;
  // Qt draws the grid lines inside the cells, so the columns share the area inside the frame; the
  // last sized column then ends exactly at the right edge and a column after it stays out of sight.
  int usable = width() - 2 * frameWidth();
  if (verticalScrollBar()->isVisible())
    usable -= style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
  const int n = int(FColumnSizes.size());
  int used = 0;
  for (int i = 0; i < n - 1 && i < columnCount(); ++i) {
    const int w = static_cast<int>(usable / 100.0 * FColumnSizes[i]);
    setColumnWidth(i, w);
    used += w;
  }
  if (FColumnSizes[n - 1] != -1 && n - 1 < columnCount())
    setColumnWidth(n - 1, usable - used);
}

void TGrid::LeaveHover() {
  if (FAction == -1)
    return;
  FAction = -1;
  FActionRow = -1;
  if (FActionsColumn >= 0)
    viewport()->update();
  viewport()->unsetCursor();
  setToolTip(QString());
  QToolTip::hideText();
}

void TGrid::mouseMoveEvent(QMouseEvent *AEvent) {
  QTableView::mouseMoveEvent(AEvent);
  const QPoint pos = AEvent->position().toPoint();
  const QModelIndex index = indexAt(pos);
  if (!index.isValid() || index.column() != FActionsColumn || FActionCaptions.isEmpty()) {
    LeaveHover();
    return;
  }
  if (FEmpty)
    return;
  const int row = index.row() + 1;
  const QRect cell = visualRect(index);
  int hit = -1;
  for (int i = 0; i < FActionCaptions.size(); ++i) {
    if (!ActionEnabled(i, row))
      continue;
    if (SlotTextRect(cell, i).contains(pos)) {
      hit = i;
      break;
    }
  }
  if (hit < 0) {
    LeaveHover();
    return;
  }
  if (hit != FAction || row != FActionRow) {
    FAction = hit;
    FActionRow = row;
    const QString hint = hit < FActionHints.size() ? FActionHints[hit] : QString();
    setToolTip(hint);
    QToolTip::hideText();
    if (ShowHints() && !hint.isEmpty())
      QToolTip::showText(AEvent->globalPosition().toPoint(), hint, viewport());
    viewport()->update();
  }
  viewport()->setCursor(Qt::PointingHandCursor);
}

void TGrid::mousePressEvent(QMouseEvent *AEvent) {
  {
    const QScopedValueRollback<bool> pressing(FPressingAction,
                                              AEvent->button() == Qt::LeftButton && FAction >= 0 && !FEmpty);
    QTableView::mousePressEvent(AEvent);
  }
  if (AEvent->button() != Qt::LeftButton || FAction < 0 || FEmpty || !FOnActionClicked)
    return;
  // The remembered action must still be there and enabled in its row.
  if (FActionRow > rowCount() || FAction >= FActionCaptions.size() || !ActionEnabled(FAction, FActionRow))
    return;
  const int action = FAction, row = FActionRow;
  RunGuarded([&] { FOnActionClicked(this, action, row); });
}

void TGrid::wheelEvent(QWheelEvent *AEvent) {
  if (!FUseMouseWheel) {
    // Declined: the wheel goes to the control around the grid.
    AEvent->ignore();
    return;
  }
  QTableView::wheelEvent(AEvent);
}

void TGrid::contextMenuEvent(QContextMenuEvent *AEvent) {
  AEvent->accept();
  if (FEmpty)
    return;
  FPopup->popup(AEvent->globalPos());
}

bool TGrid::viewportEvent(QEvent *AEvent) {
  switch (AEvent->type()) {
  case QEvent::Leave:
    LeaveHover();
    break;
  case QEvent::Resize: {
    const bool result = QTableView::viewportEvent(AEvent);
    LayoutColumns();
    return result;
  }
  case QEvent::ToolTip:
    // The action hints are shown by the hover itself, at once.
    return true;
  default:
    break;
  }
  return QTableView::viewportEvent(AEvent);
}

void TGrid::changeEvent(QEvent *AEvent) {
  QTableView::changeEvent(AEvent);
  if (AEvent->type() == QEvent::EnabledChange)
    horizontalHeader()->viewport()->update();
}

void TGrid::CopySelected() {
  QString text;
  if (!FEmpty && Row() > 0) {
    text = CopyRow(Row());
    if (OnCopySelected)
      text = OnCopySelected(this);
  }
  QGuiApplication::clipboard()->setText(text);
}

void TGrid::CopyAll() {
  QString text;
  if (!FEmpty) {
    for (int r = 1; r < RowCount(); ++r) {
      if (!text.isEmpty())
        text += QStringLiteral("\r\n");
      text += CopyRow(r);
    }
    if (OnCopyAll)
      text = OnCopyAll(this);
  }
  QGuiApplication::clipboard()->setText(text);
}
