#pragma once
// The "Select Figures" window: a read-only view of a whole workbook, one tab per sheet, in which
// the user right-clicks a cell and picks from the caller's popup menu what the cell is for. Each
// choice goes straight back to the caller as (menu item, its Tag, sheet name, cell address) while
// the window stays open, so several cells can be assigned one after another.

#include "framework/CFormStyle_Form1.h"
#include "workbook/CWorkbook.h"

#include <QAbstractTableModel>
#include <QHash>
#include <QList>
#include <QPoint>
#include <QStyledItemDelegate>
#include <QTableView>

#include <functional>
#include <memory>

class QAction;
class QFontMetrics;
class QMenu;
class QTabWidget;

// Sender is the clicked menu item, MenuId its Tag (QAction::data().toInt()), SheetName the name of
// the sheet on the active tab, CellAddress the current cell as letters and digits ("C5").
using TXLS_PreviewForm_PopupMenuClickEvent =
    std::function<void(QObject *Sender, int MenuId, const QString &SheetName, const QString &CellAddress)>;

// Shows the preview of workbook AFileName modally over AOwner. Every action of APopupMenu reports
// to AOnClick while the preview is open; the menu belongs to the caller and is left as it was.
// An error opening the workbook reaches the caller, with the window already freed.
void XLS_PreviewShow(QWidget *AOwner, QMenu *APopupMenu, const QString &AFileName,
                     TXLS_PreviewForm_PopupMenuClickEvent AOnClick);

// A sheet's cells as copied from the workbook: the text as the spreadsheet shows it, and what the
// drawing needs to place it.
struct TXLS_PreviewCell {
  QString Text;
  TCellKind Kind = TCellKind::ckEmpty;
  TCellAlignment Alignment;
};

// The cells of one sheet. Grid row r and column c (from 0) are sheet row r + 1 and column c + 1;
// the row numbers and column letters are the headers.
class TXLS_PreviewModel : public QAbstractTableModel {
public:
  explicit TXLS_PreviewModel(QObject *AParent = nullptr) : QAbstractTableModel(AParent) {}

  // Copies the active sheet of AXLS, replacing what was there.
  void Import(const TWorkbook &AXLS);
  // The cell at grid row and column; nullptr for an empty one.
  const TXLS_PreviewCell *Cell(int ARow, int ACol) const;
  // Grid rows and columns of the cells whose text may need more than one line (wrapped, or
  // holding line breaks), in the order of the sheet.
  const QList<QPoint> &TallCells() const { return FTallCells; }

  int rowCount(const QModelIndex &AParent = {}) const override;
  int columnCount(const QModelIndex &AParent = {}) const override;
  QVariant data(const QModelIndex &AIndex, int ARole = Qt::DisplayRole) const override;
  QVariant headerData(int ASection, Qt::Orientation AOrientation, int ARole = Qt::DisplayRole) const override;

private:
  static quint64 Key(int ARow, int ACol) { return (quint64(quint32(ARow)) << 32) | quint32(ACol); }
  // Sparse: a sheet whose only cell lies far away holds one entry.
  QHash<quint64, TXLS_PreviewCell> FCells;
  QList<QPoint> FTallCells; // x = column, y = row
  int FRows = 0;
  int FCols = 0;
};

// A column's width in pixels from its width in characters as the workbook gives it (0: none).
int XLS_PreviewColumnWidth(double ACharacters);

// How a cell's text is placed in its rectangle: the format's own horizontal alignment, or by the
// value (text left, Boolean and error centred, the rest right); vertically as the format says,
// word-wrapped only when the format wraps, the text is not top-aligned and the cell is no number.
int XLS_PreviewTextFlags(TCellKind AKind, const TCellAlignment &AAlignment);

// What a cell shows in a rectangle AWidth pixels wide, in the font of AMetrics. A text may be cut
// at the edge of its cell, but a number never is: a part of a figure reads as another figure
// ("(1,234.56)" cut at the left reads ",234.56)"). A number that does not fit whole shows '#'
// repeated to fill the room, as the spreadsheet does, and nothing when not even one '#' fits.
QString XLS_PreviewShownText(const TXLS_PreviewCell &ACell, const QFontMetrics &AMetrics, int AWidth);

// Draws a cell's shown text with XLS_PreviewTextFlags, 3 pixels in from the left and right. A
// number shown as '#' gives its whole text as its tooltip.
class TXLS_PreviewCellDrawing : public QStyledItemDelegate {
public:
  using QStyledItemDelegate::QStyledItemDelegate;
  void paint(QPainter *APainter, const QStyleOptionViewItem &AOption, const QModelIndex &AIndex) const override;
  bool helpEvent(QHelpEvent *AEvent, QAbstractItemView *AView, const QStyleOptionViewItem &AOption,
                 const QModelIndex &AIndex) override;
};

// One sheet's grid: read-only, one cell selected at a time; a right click first makes the cell
// under the mouse the current one, then pops the popup menu.
class TXLS_PreviewGrid : public QTableView {
public:
  explicit TXLS_PreviewGrid(QWidget *AParent = nullptr);
  TXLS_PreviewModel *Model() const { return FModel; }
  // Copies the active sheet of AXLS and makes the rows of wrapped or multi-line texts tall enough
  // to show them, as the spreadsheet does for rows without a height of their own.
  void Import(const TWorkbook &AXLS);
  void SetPopupMenu(QMenu *AMenu) { FPopupMenu = AMenu; }

protected:
  void mousePressEvent(QMouseEvent *AEvent) override;
  void contextMenuEvent(QContextMenuEvent *AEvent) override;

private:
  TXLS_PreviewModel *FModel;
  QMenu *FPopupMenu = nullptr;
};

class TXLS_PreviewForm : public TFormStyle_Form1 {
  Q_OBJECT
public:
  TXLS_PreviewForm(QWidget *AOwner, bool ASavePosition, bool ASaveSize);
  ~TXLS_PreviewForm() override;

  // Opens the workbook and makes one tab per sheet; the first sheet is copied into its grid, the
  // others on the first visit of their tabs. Raises when the workbook cannot be opened.
  void Preview(const QString &AFileName);

  // The caller's menu (not owned) and handler, set before Preview.
  void SetPopupMenu(QMenu *AMenu) { FPopupMenu = AMenu; }
  void SetPopupMenuClickEvent(TXLS_PreviewForm_PopupMenuClickEvent AEvent) { FPopupMenuClickEvent = std::move(AEvent); }
  // A click on AItem of the popup menu: reports the active tab's current cell to the handler.
  void PopupMenuClick(QAction *AItem);

  // The grid of tab ATab (from 0). Hidden sheets have no tab; a tab's "Sheet" property is its
  // sheet's number. A tab's "Tag" property is 0 until its sheet has been copied into the grid,
  // then 1.
  TXLS_PreviewGrid *Grid(int ATab) const;

  QTabWidget *Sheets;

protected:
  void showEvent(QShowEvent *AEvent) override;
  bool event(QEvent *AEvent) override;

private:
  void SheetsChange();
  void WMAfterShow();

  QMenu *FPopupMenu = nullptr;
  TXLS_PreviewForm_PopupMenuClickEvent FPopupMenuClickEvent;
  std::unique_ptr<TWorkbook> FXLS;
};
