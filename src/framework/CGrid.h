#pragma once
// The program's list grid: read-only rows under one header row, columns sized by percentages of
// the grid's width, an optional column of clickable action texts with per-row enabling, cell
// colours chosen by a callback, a darker selected row, and a menu that copies rows.
//
// Rows are numbered as the designs number them: row 0 is the header, data rows start at 1.
//
// The cells live in a small model of their own, one shared string list per row: a list of tens of
// thousands of records then costs little more than the texts it shows, which the records already
// hold.

#include <QColor>
#include <QList>
#include <QStringList>
#include <QTableView>
#include <functional>

class QAction;
class QMenu;
class TGrid;
class TGridModel;

using TGrid_ActionClickedEvent = std::function<void(TGrid *Sender, int Action, int Row)>;
using TGrid_GetCellBackgroundColorEvent = std::function<QColor(TGrid *Sender, int Col, int Row)>;
using TGrid_CopyEvent = std::function<QString(TGrid *Sender)>;

// Column alignments of SetColumns.
constexpr int KGridAlignLeft = 0;
constexpr int KGridAlignCentre = 1;
constexpr int KGridAlignRight = 2;

// Whether bit (ABit mod 32) of AValue is set.
bool IsBitSet(int AValue, int ABit);

// The text to draw on one line in AWidth pixels with AFont: AText itself when it fits, or when a
// slightly condensed AFont makes it fit (AFont is changed); else the condensed text cut short with
// an ellipsis.
QString FitText(QFont &AFont, const QString &AText, int AWidth);

class TGrid : public QTableView {
  Q_OBJECT
public:
  explicit TGrid(QWidget *AParent = nullptr, const QString &AName = {});
  ~TGrid() override;

  // Sets up the columns. Empty action captions (or hints) keep the previous ones, so a grid set
  // up without actions has no actions column. AColumnSizes may hold fewer entries than there are
  // titles (the other columns keep their widths) or end with -1 (the last sized column keeps its
  // width). The widths are laid out now and on every resize.
  void SetColumns(const QStringList &AColumnTitles, const QList<int> &AColumnAlignments,
                  const QList<double> &AColumnSizes, const QStringList &AActionCaptions,
                  const QStringList &AActionHints, int AActionsColumn, const QList<int> &ACopyColumns,
                  TGrid_ActionClickedEvent AActionClicked, TGrid_GetCellBackgroundColorEvent AGetCellBackgroundColor);
  // Appends a data row (the first one after Clear fills the blank row 1), all actions enabled.
  void AddRow(const QStringList &AColumns);
  // The same as AddRow for each row in turn, with the grid grown once.
  void AddRows(const QList<QStringList> &ARows);
  // Back to the header and one blank row; the hovered action is forgotten.
  void Clear();
  // The copy columns of grid row ARow joined by ",".
  QString CopyRow(int ARow) const;

  // One byte per data row (element 0 = row 1): bit i set = action i enabled in that row.
  QList<quint8> &ActionsEnabled() { return FActionsEnabled; }
  bool Empty() const { return FEmpty; }
  bool HighlightSelectedRow() const { return FHighlightSelectedRow; }
  void SetHighlightSelectedRow(bool AValue);
  bool UseMouseWheel() const { return FUseMouseWheel; }
  void SetUseMouseWheel(bool AValue) { FUseMouseWheel = AValue; }
  TGrid_CopyEvent OnCopyAll;
  TGrid_CopyEvent OnCopySelected;

  // Rows counted with the header row.
  int RowCount() const { return rowCount() + 1; }
  // The text of a cell (row 0: the column's title).
  QString Cells(int ACol, int ARow) const;
  // The selected (current) row, 0 when there is none.
  int Row() const;
  void SetRow(int ARow);
  int ColumnAlignment(int ACol) const { return ACol < FColumnAlignments.size() ? FColumnAlignments[ACol] : 0; }

  // The hovered action and its row, -1 when none.
  int HoveredAction() const { return FAction; }
  int HoveredActionRow() const { return FActionRow; }
  // True while a mouse press on a row's action is moving the current cell: listeners of the
  // current cell can tell that press (which acts on the row) from a choice of the row itself,
  // by mouse or keys.
  bool PressingAction() const { return FPressingAction; }
  // Where action AAction is drawn in grid row ARow (its caption's text rectangle, in viewport
  // coordinates).
  QRect ActionRect(int AAction, int ARow) const;

  QAction *CopySelectedAction() const { return FPopupCopySelected; }
  QAction *CopyAllAction() const { return FPopupCopyAll; }

  // Table counts and the current cell without the header row (row 0 is the first data row).
  int rowCount() const;
  int columnCount() const;
  // Cells beyond a smaller count are dropped, as a table drops them.
  void setColumnCount(int AColumns);
  int currentRow() const;
  int currentColumn() const;
  void setCurrentCell(int ARow, int AColumn);

signals:
  // The current cell moved (by the user, by code, or because its row went away); -1 for none.
  void currentCellChanged(int ACurrentRow, int ACurrentColumn, int APreviousRow, int APreviousColumn);

protected:
  void currentChanged(const QModelIndex &ACurrent, const QModelIndex &APrevious) override;
  void mouseMoveEvent(QMouseEvent *AEvent) override;
  void mousePressEvent(QMouseEvent *AEvent) override;
  void wheelEvent(QWheelEvent *AEvent) override;
  void contextMenuEvent(QContextMenuEvent *AEvent) override;
  bool viewportEvent(QEvent *AEvent) override;
  void changeEvent(QEvent *AEvent) override;

private:
  friend class TGridDelegate;
  friend class TGridHeader;
  void LayoutColumns();
  void LeaveHover();
  bool ActionEnabled(int AAction, int ARow) const;
  QRect SlotTextRect(const QRect &ACell, int AAction) const;
  // The caption of action AAction as drawn in a cell ACell, and its font (set in AFont).
  QString ActionCaption(const QRect &ACell, int AAction, QFont &AFont) const;
  QColor CellBackground(int ACol, int ARow) const;
  void CopySelected();
  void CopyAll();

  int FAction = -1;
  QStringList FActionCaptions;
  QStringList FActionHints;
  int FActionRow = -1;
  int FActionsColumn = -1;
  QList<quint8> FActionsEnabled;
  QList<int> FColumnAlignments;
  QList<double> FColumnSizes;
  QList<int> FCopyColumns;
  bool FEmpty = false;
  bool FHighlightSelectedRow = true;
  bool FPressingAction = false;
  TGridModel *FModel;
  QMenu *FPopup;
  QAction *FPopupCopySelected;
  QAction *FPopupCopyAll;
  bool FUseMouseWheel = true;
  TGrid_ActionClickedEvent FOnActionClicked;
  TGrid_GetCellBackgroundColorEvent FOnGetCellBackgroundColor;
};

// The accent colour of headers and hovered actions, and the disabled colour.
extern const QColor KGridAccent;
extern const QColor KGrid3DLight;
