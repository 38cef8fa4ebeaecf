#include "vat/CXLS_PreviewForm.h"

#include "framework/CApplication.h"
#include "framework/CGenericInformationDialog.h"
#include "framework/CImage.h"
#include "framework/CPanel.h"
#include "framework/CWebLinks.h"
#include "records/CPreferences.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QFileInfo>
#include <QHeaderView>
#include <QHelpEvent>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QShowEvent>
#include <QTabWidget>
#include <QToolTip>
#include <QVBoxLayout>

#include <cmath>

namespace {
constexpr int KGuidanceLinkId = 3;
constexpr int KHelpLinkId = 4;
// The selected cell, and the end colour of the fixed cells' gradient.
const QColor KSelection(107, 189, 185);
const QColor KFixedEnd(0xD6, 0xD6, 0xD6);
// Room between a cell's text and its left and right edges.
constexpr int KCellIndent = 3;
// Column widths: the sheet's own, in pixels of a digit 7 pixels wide (the spreadsheet's standard
// font on a screen of 96 dots per inch); never narrower than the least that shows a few digits.
constexpr int KDigitWidth = 7;
constexpr int KDefaultColumnWidth = 80;
constexpr int KMinimumColumnWidth = 40;
} // namespace

int XLS_PreviewColumnWidth(double ACharacters) {
  if (!(ACharacters > 0))
    return KDefaultColumnWidth;
  return std::max(KMinimumColumnWidth, int(std::lround(ACharacters * KDigitWidth)));
}

// ---- cells ---------------------------------------------------------------------------------------

void TXLS_PreviewModel::Import(const TWorkbook &AXLS) {
  beginResetModel();
  FCells.clear();
  FTallCells.clear();
  AXLS.ForEachCell([&](int ARow, int ACol) {
    TXLS_PreviewCell cell;
    cell.Text = AXLS.CellText(ARow, ACol);
    if (cell.Text.isEmpty())
      return;
    cell.Kind = AXLS.CellKind(ARow, ACol);
    cell.Alignment = AXLS.CellAlignment(ARow, ACol);
    if (cell.Alignment.Wrap || cell.Text.contains(QLatin1Char('\n')))
      FTallCells << QPoint(ACol - 1, ARow - 1);
    FCells.insert(Key(ARow - 1, ACol - 1), cell);
  });
  // An empty sheet still shows its cell A1, so the grid always has a current cell.
  FRows = std::max(AXLS.RowCount(), 1);
  FCols = std::max(AXLS.ColCount(), 1);
  endResetModel();
}

const TXLS_PreviewCell *TXLS_PreviewModel::Cell(int ARow, int ACol) const {
  auto it = FCells.constFind(Key(ARow, ACol));
  return it == FCells.constEnd() ? nullptr : &*it;
}

int TXLS_PreviewModel::rowCount(const QModelIndex &AParent) const { return AParent.isValid() ? 0 : FRows; }

int TXLS_PreviewModel::columnCount(const QModelIndex &AParent) const { return AParent.isValid() ? 0 : FCols; }

QVariant TXLS_PreviewModel::data(const QModelIndex &AIndex, int ARole) const {
  if (ARole != Qt::DisplayRole || !AIndex.isValid())
    return {};
  const TXLS_PreviewCell *cell = Cell(AIndex.row(), AIndex.column());
  return cell ? QVariant(cell->Text) : QVariant();
}

QVariant TXLS_PreviewModel::headerData(int ASection, Qt::Orientation AOrientation, int ARole) const {
  if (ARole == Qt::TextAlignmentRole)
    return int(Qt::AlignCenter);
  if (ARole != Qt::DisplayRole)
    return {};
  return AOrientation == Qt::Horizontal ? TWorkbook::ColumnLetters(ASection + 1) : QString::number(ASection + 1);
}

// ---- drawing -------------------------------------------------------------------------------------

int XLS_PreviewTextFlags(TCellKind AKind, const TCellAlignment &AAlignment) {
  int flags = 0;
  switch (AAlignment.Horizontal) {
  case THorizontalAlignment::haLeft:
    flags = Qt::AlignLeft;
    break;
  case THorizontalAlignment::haCenter:
    flags = Qt::AlignHCenter;
    break;
  case THorizontalAlignment::haRight:
    flags = Qt::AlignRight;
    break;
  case THorizontalAlignment::haGeneral:
    if (AKind == TCellKind::ckText)
      flags = Qt::AlignLeft;
    else if (AKind == TCellKind::ckBoolean || AKind == TCellKind::ckError)
      flags = Qt::AlignHCenter;
    else
      flags = Qt::AlignRight;
    break;
  }
  switch (AAlignment.Vertical) {
  case TVerticalAlignment::vaTop:
    // From the top, breaking lines only where the text itself does.
    return flags | Qt::AlignTop;
  case TVerticalAlignment::vaCenter:
    flags |= Qt::AlignVCenter;
    break;
  case TVerticalAlignment::vaBottom:
    flags |= Qt::AlignBottom;
    break;
  }
  // A number stays on one line: broken over two it would read as two figures.
  const bool wrap = AAlignment.Wrap && AKind != TCellKind::ckNumber;
  return flags | (wrap ? int(Qt::TextWordWrap) : int(Qt::TextSingleLine));
}

QString XLS_PreviewShownText(const TXLS_PreviewCell &ACell, const QFontMetrics &AMetrics, int AWidth) {
  const int room = AWidth - 2 * KCellIndent;
  if (ACell.Kind != TCellKind::ckNumber || AMetrics.horizontalAdvance(ACell.Text) <= room)
    return ACell.Text;
  qsizetype count = std::max(room, 0) / std::max(AMetrics.horizontalAdvance(QLatin1Char('#')), 1);
  QString hashes(count, QLatin1Char('#'));
  while (!hashes.isEmpty() && AMetrics.horizontalAdvance(hashes) > room)
    hashes.chop(1);
  return hashes;
}

void TXLS_PreviewCellDrawing::paint(QPainter *APainter, const QStyleOptionViewItem &AOption,
                                    const QModelIndex &AIndex) const {
  // The grid's own background and selection first, then the text placed as the sheet places it.
  QStyleOptionViewItem option(AOption);
  initStyleOption(&option, AIndex);
  option.text.clear();
  const QWidget *widget = option.widget;
  QStyle *style = widget ? widget->style() : QApplication::style();
  style->drawControl(QStyle::CE_ItemViewItem, &option, APainter, widget);

  const auto *model = dynamic_cast<const TXLS_PreviewModel *>(AIndex.model());
  const TXLS_PreviewCell *cell = model ? model->Cell(AIndex.row(), AIndex.column()) : nullptr;
  if (!cell)
    return;
  const bool selected = option.state & QStyle::State_Selected;
  APainter->save();
  APainter->setClipRect(option.rect);
  APainter->setFont(option.font);
  APainter->setPen(option.palette.color(selected ? QPalette::HighlightedText : QPalette::Text));
  APainter->drawText(option.rect.adjusted(KCellIndent, 0, -KCellIndent, 0),
                     XLS_PreviewTextFlags(cell->Kind, cell->Alignment),
                     XLS_PreviewShownText(*cell, QFontMetrics(option.font), option.rect.width()));
  APainter->restore();
}

bool TXLS_PreviewCellDrawing::helpEvent(QHelpEvent *AEvent, QAbstractItemView *AView,
                                        const QStyleOptionViewItem &AOption, const QModelIndex &AIndex) {
  if (AEvent->type() == QEvent::ToolTip) {
    const auto *model = dynamic_cast<const TXLS_PreviewModel *>(AIndex.model());
    const TXLS_PreviewCell *cell = model ? model->Cell(AIndex.row(), AIndex.column()) : nullptr;
    // Measured with the width the cell has now, so the tip follows the column as it is sized.
    if (cell && XLS_PreviewShownText(*cell, QFontMetrics(AOption.font), AOption.rect.width()) != cell->Text) {
      QToolTip::showText(AEvent->globalPos(), cell->Text, AView->viewport(), AOption.rect);
      return true;
    }
  }
  return QStyledItemDelegate::helpEvent(AEvent, AView, AOption, AIndex);
}

// ---- grid ----------------------------------------------------------------------------------------

TXLS_PreviewGrid::TXLS_PreviewGrid(QWidget *AParent) : QTableView(AParent) {
  setFrameShape(QFrame::NoFrame);
  FModel = new TXLS_PreviewModel(this);
  setModel(FModel);
  setItemDelegate(new TXLS_PreviewCellDrawing(this));
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setSelectionBehavior(QAbstractItemView::SelectItems);
  setCornerButtonEnabled(false);
  setWordWrap(false);
  setGridStyle(Qt::SolidLine);

  QPalette pal = palette();
  for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
    pal.setColor(group, QPalette::Highlight, KSelection);
    pal.setColor(group, QPalette::HighlightedText, Qt::black);
  }
  setPalette(pal);

  // Columns can be sized by the user; rows keep their height. The headers are the fixed row and
  // column: plain (not bold) text over a light gradient.
  horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
  horizontalHeader()->setHighlightSections(false);
  horizontalHeader()->setDefaultSectionSize(80);
  verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  verticalHeader()->setHighlightSections(false);
  verticalHeader()->setDefaultSectionSize(20);
  verticalHeader()->setMinimumWidth(32);
  const QString fixed =
      QStringLiteral("QHeaderView::section { background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #FFFFFF, "
                     "stop:1 %1); border: none; border-right: 1px solid #C0C0C0; border-bottom: 1px solid #C0C0C0; "
                     "font-weight: normal; padding: 0 3px; }")
          .arg(KFixedEnd.name());
  horizontalHeader()->setStyleSheet(fixed);
  verticalHeader()->setStyleSheet(fixed);
  setStyleSheet(QStringLiteral("QTableCornerButton::section { background: %1; border: none; "
                               "border-right: 1px solid #C0C0C0; border-bottom: 1px solid #C0C0C0; }")
                    .arg(KFixedEnd.name()));
}

void TXLS_PreviewGrid::Import(const TWorkbook &AXLS) {
  FModel->Import(AXLS);
  for (int col = 0; col < FModel->columnCount(); ++col)
    setColumnWidth(col, XLS_PreviewColumnWidth(AXLS.ColumnWidth(col + 1)));
  const int standard = verticalHeader()->defaultSectionSize();
  for (const QPoint &at : FModel->TallCells()) {
    const TXLS_PreviewCell *cell = FModel->Cell(at.y(), at.x());
    const int width = columnWidth(at.x()) - 2 * KCellIndent;
    const QRect needed = fontMetrics().boundingRect(QRect(0, 0, std::max(width, 1), 0),
                                                    XLS_PreviewTextFlags(cell->Kind, cell->Alignment), cell->Text);
    // A text drawn on one line (not wrapped, not top-aligned) needs no more than one line.
    const int height = std::max(standard, needed.height() + 4);
    if (height > rowHeight(at.y()))
      setRowHeight(at.y(), height);
  }
  if (FModel->rowCount() > 0)
    setCurrentIndex(FModel->index(0, 0));
}

void TXLS_PreviewGrid::mousePressEvent(QMouseEvent *AEvent) {
  // A right click picks the cell under the mouse, so the menu is about the cell clicked.
  if (AEvent->button() == Qt::RightButton) {
    const QModelIndex index = indexAt(AEvent->position().toPoint());
    if (index.isValid())
      setCurrentIndex(index);
    AEvent->accept();
    return;
  }
  QTableView::mousePressEvent(AEvent);
}

void TXLS_PreviewGrid::contextMenuEvent(QContextMenuEvent *AEvent) {
  AEvent->accept();
  if (!FPopupMenu)
    return;
  QPoint at = AEvent->globalPos();
  // From the keyboard, the menu opens over the current cell.
  if (AEvent->reason() == QContextMenuEvent::Keyboard && currentIndex().isValid())
    at = viewport()->mapToGlobal(visualRect(currentIndex()).center());
  FPopupMenu->exec(at);
}

// ---- window --------------------------------------------------------------------------------------

TXLS_PreviewForm::TXLS_PreviewForm(QWidget *AOwner, bool ASavePosition, bool ASaveSize)
    : TFormStyle_Form1(AOwner, ASavePosition, ASaveSize), FXLS(std::make_unique<TWorkbook>()) {
  setObjectName(QStringLiteral("XLS_PreviewForm"));
  Form1LabelTitleLeft->setText(QStringLiteral("Select Figures"));
  Form1LabelTitleRight->hide();
  Form1LabelInformationRight->hide();
  Form1ContentDetailsSeperator->hide();
  Form1ContentDetailsLabelPanel->hide();
  Form1ButtonOk->hide();
  Form1ButtonOk->setDefault(false);
  Form1ButtonClose->setDefault(true);

  // The tabs fill the content panel in place of the scroll box, which has nothing to scroll here.
  Form1ContentScrollBox->hide();
  Sheets = new QTabWidget(Form1ContentPanel);
  Sheets->setObjectName(QStringLiteral("Sheets"));
  Sheets->setTabPosition(QTabWidget::South);
  Sheets->setDocumentMode(true);
  Form1ContentPanel->Dock()->Add(Sheets, TAlign::alClient, QMargins(1, 1, 1, 1));

  connect(Form1LabelTitleGuidance, &TImage::clicked, this, [this] { OpenWebLink(this, KGuidanceLinkId); });
  connect(Form1LabelTitleHelp, &TImage::clicked, this, [this] { OpenWebLink(this, KHelpLinkId); });

  SetClientSize(584, 361, false);
  setMinimumSize(584, 361);
}

TXLS_PreviewForm::~TXLS_PreviewForm() = default;

void TXLS_PreviewForm::Preview(const QString &AFileName) {
  FXLS->Open(AFileName);
  for (int i = 1; i <= FXLS->SheetCount(); ++i) {
    // A hidden sheet gets no tab, as in the spreadsheet program.
    if (FXLS->SheetHidden(i))
      continue;
    auto *tab = new QWidget;
    tab->setObjectName(QStringLiteral("Sheet%1").arg(i));
    tab->setProperty("Tag", 0);
    tab->setProperty("Sheet", i);
    auto *layout = new QVBoxLayout(tab);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *grid = new TXLS_PreviewGrid(tab);
    grid->setObjectName(QStringLiteral("Grid"));
    grid->SetPopupMenu(FPopupMenu);
    layout->addWidget(grid);
    // "&" would otherwise mark a shortcut letter and vanish from the caption.
    QString name = FXLS->SheetName(i);
    name.replace(QLatin1Char('&'), QStringLiteral("&&"));
    Sheets->addTab(tab, QLatin1Char(' ') + name + QLatin1Char(' '));
  }
  setWindowTitle(AFileName);
  Form1LabelInformationLeft->setText(QFileInfo(AFileName).fileName());
  // Connected only now: adding the first tab made it current, which must not import by itself.
  connect(Sheets, &QTabWidget::currentChanged, this, Guarded([this] { SheetsChange(); }));
  SheetsChange();
}

TXLS_PreviewGrid *TXLS_PreviewForm::Grid(int ATab) const {
  QWidget *tab = Sheets->widget(ATab);
  return tab ? tab->findChild<TXLS_PreviewGrid *>() : nullptr;
}

void TXLS_PreviewForm::SheetsChange() {
  const int index = Sheets->currentIndex();
  if (index < 0)
    return;
  QWidget *tab = Sheets->widget(index);
  FXLS->SetActiveSheet(tab->property("Sheet").toInt());
  if (tab->property("Tag").toInt() != 0)
    return;
  TXLS_PreviewGrid *grid = Grid(index);
  grid->Import(*FXLS);
  tab->setProperty("Tag", 1);
}

void TXLS_PreviewForm::PopupMenuClick(QAction *AItem) {
  const int index = Sheets->currentIndex();
  if (index < 0 || !FPopupMenuClickEvent)
    return;
  const QModelIndex current = Grid(index)->currentIndex();
  const int row = current.isValid() ? current.row() + 1 : 1;
  const int col = current.isValid() ? current.column() + 1 : 1;
  FPopupMenuClickEvent(AItem, AItem->data().toInt(), FXLS->SheetName(FXLS->ActiveSheet()),
                       TWorkbook::CellAddress(row, col));
}

void TXLS_PreviewForm::showEvent(QShowEvent *AEvent) {
  TFormStyle_Form1::showEvent(AEvent);
  if (!AEvent->spontaneous())
    PostMessageTo(this, WM_AFTER_SHOW);
}

bool TXLS_PreviewForm::event(QEvent *AEvent) {
  if (AEvent->type() == QEvent::Type(WM_AFTER_SHOW)) {
    RunGuarded([this] { WMAfterShow(); });
    return true;
  }
  return TFormStyle_Form1::event(AEvent);
}

void TXLS_PreviewForm::WMAfterShow() {
  // Closed before the message came: nothing to explain any more.
  if (!isVisible())
    return;
  if (Preferences.ShowSFInstruction)
    ShowSelectFiguresInstructions(this);
}

// ---- entry ---------------------------------------------------------------------------------------

void XLS_PreviewShow(QWidget *AOwner, QMenu *APopupMenu, const QString &AFileName,
                     TXLS_PreviewForm_PopupMenuClickEvent AOnClick) {
  auto form = std::make_unique<TXLS_PreviewForm>(AOwner, true, true);
  form->SetPopupMenu(APopupMenu);
  form->SetPopupMenuClickEvent(std::move(AOnClick));
  // The menu belongs to the caller and outlives the preview: its items report here only while the
  // preview is open, and are unhooked however the preview ends (also when opening fails).
  struct TMenuHooks {
    QList<QMetaObject::Connection> FConnections;
    ~TMenuHooks() {
      for (const QMetaObject::Connection &c : FConnections)
        QObject::disconnect(c);
    }
  } hooks;
  if (APopupMenu) {
    TXLS_PreviewForm *preview = form.get();
    for (QAction *item : APopupMenu->actions())
      hooks.FConnections << QObject::connect(item, &QAction::triggered, preview,
                                             Guarded([preview, item] { preview->PopupMenuClick(item); }));
  }
  form->Preview(AFileName);
  form->exec();
}
