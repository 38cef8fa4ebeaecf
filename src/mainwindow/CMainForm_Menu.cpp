/*
 * Builds the main window's side menu from the MenuEntries table and keeps every entry's look in
 * step with the clicks. Build turns each table row into a TMenuItemPanel, followed by a one-pixel
 * separator, inside a TMenuGroupPanel, and a header row starts a new group. Each entry panel holds
 * its whole state in its Tag bytes. Mouse presses and posted TMenuClickEvents both end in
 * ItemMouseDown, which rewrites those bytes, opens the clicked group, collapses the others,
 * repaints and only then runs the callback. Enter and leave events switch an entry between hover
 * colours and the colours RepaintItems derives from the Tag bytes.
 */
#include "mainwindow/CMainForm_Menu.h"
#include "framework/CImage.h"
#include "framework/CShared_Window.h"
#include "mainwindow/CMainForm_Support.h"

#include <QBoxLayout>
#include <QCoreApplication>
#include <QFile>
#include <QMouseEvent>
#include <QPainter>

namespace {

// One row of the menu table: Header opens a new group, HintKey is looked up through MainFormHint,
// and IconName is the base picture name that SetItemIcon ends with "_White" or "_Green".
struct TMenuEntry {
  TMainForm_Menu_Item Id;
  bool Header;
  const char *Caption;
  const char *HintKey;
  const char *IconName;
};

// The entries in id order; a header starts a new group.
const TMenuEntry MenuEntries[] = {
    {miWelcome, true, "Welcome", "MainMenu_MenuItem_Welcome", "Welcome"},
    {miIT, true, "Income Tax", "MainMenu_MenuItem_IncomeTax", "Income_Tax"},
    {miITObligations, false, "Obligations", "MainMenu_MenuItem_ObligationsIncomeTax", "Obligations"},
    {miITBusinessFigures, false, "Business Figures", "MainMenu_MenuItem_BusinessFigures", "Business_Figures"},
    {miITIndividualFigures, false, "Individual Figures", "MainMenu_MenuItem_IndividualFigures", "Individual_Figures"},
    {miITCalculation, false, "Calculation", "MainMenu_MenuItem_Calculation", "Calculation"},
    {miITAccountInformation, false, "Account Information", "MainMenu_MenuItem_AccountInformationIncomeTax",
     "Account_Information"},
    {miITTaxPayers, false, "Taxpayers", "MainMenu_MenuItem_Taxpayers", "Tax_Payers"},
    {miITServiceAvailability, false, "Service Availability...", "MainMenu_MenuItem_ServiceAvailabilityIncomeTax",
     "Service_Availability"},
    {miVAT, true, "Value Added Tax", "MainMenu_MenuItem_ValueAddedTax", "Value_Added_Tax"},
    {miVATObligations, false, "Obligations", "MainMenu_MenuItem_ObligationsValueAddedTax", "Obligations"},
    {miVATAccountInformation, false, "Account Information", "MainMenu_MenuItem_AccountInformationValueAddedTax",
     "Account_Information"},
    {miVATBusinesses, false, "Businesses", "MainMenu_MenuItem_Businesses", "Businesses"},
    {miVATServiceAvailability, false, "Service Availability...", "MainMenu_MenuItem_ServiceAvailabilityValueAddedTax",
     "Service_Availability"},
    {miOptions, true, "Options", "MainMenu_MenuItem_Options", "Options"},
    {miOptionsAgents, false, "Agents", "MainMenu_MenuItem_Agents", "Agents"},
    {miOptionsDataFolder, false, "Data Folder...", "MainMenu_MenuItem_DataFolder", "Data_Folder"},
    {miOptionsBackup, false, "Backup...", "MainMenu_MenuItem_Backup", "Backup"},
    {miOptionsProxy, false, "Proxy...", "MainMenu_MenuItem_Proxy", "Proxy"},
    {miOptionsUpdate, false, "Update...", "MainMenu_MenuItem_Update", "Update"},
    {miOptionsPreferences, false, "Preferences...", "MainMenu_MenuItem_Preferences", "Preferences"},
    {miSupport, true, "Support", "MainMenu_MenuItem_Support", "Support"},
    {miSupportHelp, false, "Help...", "MainMenu_MenuItem_Help", "Help"},
    {miSupportGuides, false, "Guides...", "MainMenu_MenuItem_Guides", "Guides"},
    {miSupportKnowledgeBase, false, "Knowledge Base...", "MainMenu_MenuItem_KnowledgeBase", "Knowledge_Base"},
};

// Linear search of the table; an id with no row (16 or 21, say) gives nullptr, and SetItemIcon
// then leaves the icon alone.
const TMenuEntry *FindEntry(int AMenuId) {
  for (const TMenuEntry &e : MenuEntries)
    if (e.Id == AMenuId)
      return &e;
  return nullptr;
}

constexpr int ItemHeight = 36;
// Stored in the "Tag" property of separators so they can be told apart from entry panels.
constexpr int SeparatorTag = -1;

// Splits a 0xRRGGBB value into channels: 0x01928C gives red 0x01, green 0x92, blue 0x8C.
QColor Rgb(unsigned AValue) { return QColor::fromRgb((AValue >> 16) & 0xFF, (AValue >> 8) & 0xFF, AValue & 0xFF); }

// The entry panel a handler was called for: the sender itself, or the panel holding it.
TMenuItemPanel *PanelOf(QWidget *ASender) {
  if (auto *panel = dynamic_cast<TMenuItemPanel *>(ASender))
    return panel;
  // Icon and caption children resolve to their parent panel; anything else gives nullptr, and the
  // handlers then do nothing.
  return ASender ? dynamic_cast<TMenuItemPanel *>(ASender->parentWidget()) : nullptr;
}

bool IsSeparator(QWidget *AWidget) { return AWidget->property("Tag").toInt() == SeparatorTag; }

// The single menu object; MainForm_Menu below is its only outside handle.
TMainForm_Menu TheMenu;

} // namespace

TMainForm_Menu *MainForm_Menu = &TheMenu;

// The pictures live in the gui library; a static library's resources must be registered by hand.
static void InitMainWindowResources() { Q_INIT_RESOURCE(mainwindow); }

QString MenuPicturePath(const QString &AResourceName) {
  // The static initialiser runs the registration exactly once, on the first lookup, before any
  // path is tested.
  static const bool registered = (InitMainWindowResources(), true);
  Q_UNUSED(registered);
  // Names are lower-cased, so "Income_Tax_White" becomes ":/images/income_tax_white.svg"; a
  // missing file gives an empty path.
  const QString path = QStringLiteral(":/images/") + AResourceName.toLower() + QStringLiteral(".svg");
  return QFile::exists(path) ? path : QString();
}

// ---------------------------------------------------------------------------------------------
// Icon

TMenuIcon::TMenuIcon(QWidget *AParent) : QLabel(AParent) { setAlignment(Qt::AlignCenter); }

void TMenuIcon::setPicture(const QString &AResourceName) {
  FPictureName = AResourceName;
  render();
}

void TMenuIcon::resizeEvent(QResizeEvent *AEvent) {
  QLabel::resizeEvent(AEvent);
  render();
}

// Redrawn on every resize so the pixmap matches the label's current size and device pixel ratio; a
// zero-sized label just drops its pixmap.
void TMenuIcon::render() {
  if (width() <= 0 || height() <= 0) {
    setPixmap(QPixmap());
    return;
  }
  setPixmap(CachedSvgPixmap(MenuPicturePath(FPictureName), size(), devicePixelRatioF()));
}

// ---------------------------------------------------------------------------------------------
// Entry panel

TMenuItemPanel::TMenuItemPanel(TMainForm_Menu *AMenu, QWidget *AParent) : QWidget(AParent), FMenu(AMenu) {
  setAutoFillBackground(true);
  setFixedHeight(ItemHeight);
  setCursor(Qt::ArrowCursor);
}

// The caption label gets the same palette, so its text follows the entry's text colour; disabled
// text is always grey.
void TMenuItemPanel::setColours(unsigned ABackground, unsigned AText) {
  FBackground = ABackground;
  FText = AText;
  QPalette pal = palette();
  pal.setColor(QPalette::Window, Rgb(ABackground));
  for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive})
    pal.setColor(group, QPalette::WindowText, Rgb(AText));
  pal.setColor(QPalette::Disabled, QPalette::WindowText, QColor(0xA0, 0xA0, 0xA0));
  setPalette(pal);
  if (Caption)
    Caption->setPalette(pal);
}

bool TMenuItemPanel::event(QEvent *AEvent) {
  // A posted click reaches the panel whatever its enabled state; the Disabled byte decides.
  if (AEvent->type() == TMenuClickEvent::eventType()) {
    FMenu->ItemMouseDown(this);
    // The posted click is consumed here and never reaches QWidget::event.
    return true;
  }
  return QWidget::event(AEvent);
}

void TMenuItemPanel::mousePressEvent(QMouseEvent *AEvent) {
  AEvent->accept();
  FMenu->ItemMouseDown(this);
}

void TMenuItemPanel::enterEvent(QEnterEvent *AEvent) {
  QWidget::enterEvent(AEvent);
  // Hover paints this entry alone; leaving repaints the whole menu back to its Tag-derived
  // colours.
  FMenu->ItemMouseEnter(this);
}

void TMenuItemPanel::leaveEvent(QEvent *AEvent) {
  QWidget::leaveEvent(AEvent);
  FMenu->ItemMouseLeave(this);
}

void TMenuItemPanel::resizeEvent(QResizeEvent *AEvent) {
  QWidget::resizeEvent(AEvent);
  // Icon: 24 wide with 8 pixels either side; the caption fills the rest.
  if (Icon)
    Icon->setGeometry(8, 0, 24, height());
  if (Caption)
    Caption->setGeometry(40, 0, qMax(0, width() - 40), height());
}

// ---------------------------------------------------------------------------------------------
// Group panel

TMenuGroupPanel::TMenuGroupPanel(QWidget *AParent) : QWidget(AParent) {}

void TMenuGroupPanel::setAutoSize(bool AAutoSize) {
  FAutoSize = AAutoSize;
  arrange();
}

void TMenuGroupPanel::setClosedHeight(int AHeight) {
  // Clears auto-size first so a later arrange cannot grow the group back to full height.
  FAutoSize = false;
  setFixedHeight(AHeight);
}

void TMenuGroupPanel::addItem(QWidget *AItem) {
  // Reparents the item, so widgets may be created without a parent and handed over here.
  AItem->setParent(this);
  FItems.append(AItem);
  arrange();
}

// Stacks the items top to bottom at their own heights: header 36 + separator 1 + entry 36 +
// separator 1 gives an open height of 74.
void TMenuGroupPanel::arrange() {
  int y = 0;
  for (QWidget *item : FItems) {
    item->setGeometry(0, y, width(), item->height());
    item->show();
    y += item->height();
  }
  if (FAutoSize)
    setFixedHeight(y);
}

void TMenuGroupPanel::resizeEvent(QResizeEvent *AEvent) {
  QWidget::resizeEvent(AEvent);
  // Only widths follow the group; item heights stay fixed.
  for (QWidget *item : FItems)
    item->resize(width(), item->height());
}

QEvent::Type TMenuClickEvent::eventType() {
  // Registered once on first use; every TMenuClickEvent carries this same type.
  static const QEvent::Type type = QEvent::Type(QEvent::registerEventType());
  return type;
}

// ---------------------------------------------------------------------------------------------
// The menu

std::uint8_t TMainForm_Menu::GetTagByte(std::uint32_t ATag, int AIndex) {
  return std::uint8_t((ATag >> (8 * AIndex)) & 0xFF);
}

void TMainForm_Menu::SetTagByte(std::uint32_t &ATag, int AIndex, std::uint8_t AValue) {
  // Replaces one byte and keeps the other three: with tag 0x00000101, setting byte 2 (mtbMenuId)
  // to 23 gives 0x00170101, and GetTagByte then reads 0x17 back.
  ATag = (ATag & ~(0xFFu << (8 * AIndex))) | (std::uint32_t(AValue) << (8 * AIndex));
}

QList<TMenuGroupPanel *> TMainForm_Menu::Groups() const {
  QList<TMenuGroupPanel *> groups;
  if (!FContainer)
    return groups;
  // Groups come back in creation order, which is table order; other children of the container,
  // such as the layout's stretch spacer, are skipped.
  for (QObject *child : FContainer->children())
    if (auto *group = dynamic_cast<TMenuGroupPanel *>(child))
      groups.append(group);
  return groups;
}

// Scans every group and returns the first entry whose id byte matches.
TMenuItemPanel *TMainForm_Menu::ItemPanel(int AMenuId) const {
  for (TMenuGroupPanel *group : Groups())
    for (QWidget *item : group->Items())
      if (auto *panel = dynamic_cast<TMenuItemPanel *>(item))
        if (GetTagByte(panel->Tag, mtbMenuId) == AMenuId)
          return panel;
  return nullptr;
}

TMenuGroupPanel *TMainForm_Menu::AddMenuItem(TMenuGroupPanel *AGroup, TMainForm_Menu_Item AMenuId,
                                             const QString &ACaption, const QString &AHint, bool ADisabled,
                                             bool ACanSelect) {
  // A null group means the row is a header: a new group panel is created and shown before the
  // entry goes in.
  if (!AGroup) {
    AGroup = new TMenuGroupPanel(FContainer);
    // The container's layout ends with a stretch; groups go above it, in order.
    if (auto *layout = qobject_cast<QBoxLayout *>(FContainer->layout()))
      layout->insertWidget(layout->count() - 1, AGroup);
    AGroup->show();
  }
  // Created without a parent; addItem below makes it a child of the group.
  auto *panel = new TMenuItemPanel(this, nullptr);
  panel->setToolTip(AHint);
  panel->setToolTipDuration(6000);
  SetTagByte(panel->Tag, mtbCanSelect, ACanSelect ? 1 : 0);
  SetTagByte(panel->Tag, mtbDisabled, ADisabled ? 1 : 0);
  // The id fits the byte because every TMainForm_Menu_Item value is below 256.
  SetTagByte(panel->Tag, mtbMenuId, AMenuId);

  // The icon and the caption leave the mouse to the panel, so the whole entry reacts as one.
  panel->Icon = new TMenuIcon(panel);
  panel->Icon->setEnabled(!ADisabled);
  panel->Icon->setAttribute(Qt::WA_TransparentForMouseEvents);
  AGroup->addItem(panel);

  panel->Caption = new QLabel(ACaption, panel);
  panel->Caption->setTextFormat(Qt::PlainText);
  panel->Caption->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  panel->Caption->setEnabled(!ADisabled);
  panel->Caption->setAttribute(Qt::WA_TransparentForMouseEvents);
  // Placed directly at the fixed entry height; the panel's resize handler moves them only on later
  // resizes.
  panel->Icon->setGeometry(8, 0, 24, ItemHeight);
  panel->Caption->setGeometry(40, 0, qMax(0, panel->width() - 40), ItemHeight);

  // Each entry is followed by its own separator, so a group's items alternate entry, separator,
  // and its closed height is items 0 and 1.
  auto *separator = new QWidget(nullptr);
  separator->setProperty("Tag", SeparatorTag);
  separator->setFixedHeight(1);
  AGroup->addItem(separator);
  // Returned so Build can add the following non-header rows to the same group.
  return AGroup;
}

void TMainForm_Menu::Build(QWidget *AContainer, TMainForm_Menu_Item_Clicked AOnItemClicked) {
  FContainer = AContainer;
  FOnItemClicked = std::move(AOnItemClicked);

  TMenuGroupPanel *group = nullptr;
  for (const TMenuEntry &e : MenuEntries) {
    const QString caption = QString::fromLatin1(e.Caption);
    const QString hint = MainFormHint(QString::fromLatin1(e.HintKey));
    // Only the Backup entry starts greyed out; every entry is built selectable.
    const bool disabled = e.Id == miOptionsBackup;
    group = AddMenuItem(e.Header ? nullptr : group, e.Id, caption, hint, disabled, true);
  }
  // Every group then shows only its header and first separator, 36 + 1 = 37 pixels.
  CollapseGroups(nullptr);
  const QList<TMenuGroupPanel *> groups = Groups();
  if (!groups.isEmpty())
    if (auto *welcome = dynamic_cast<TMenuItemPanel *>(groups.first()->Items().value(0)))
      SetTagByte(welcome->Tag, mtbSelected, 1);
  RepaintItems();
  // Welcome is already marked selected above; the posted click makes it act as a user click once
  // the event loop runs.
  Click(miWelcome);
}

void TMainForm_Menu::CollapseGroups(TMenuGroupPanel *AKeep) {
  for (TMenuGroupPanel *group : Groups()) {
    if (group == AKeep || group->Items().size() < 2)
      continue;
    // Heights are read from the first two items, the header and its separator.
    group->setClosedHeight(group->Items().at(0)->height() + group->Items().at(1)->height());
  }
}

void TMainForm_Menu::ClearSelection() {
  for (TMenuGroupPanel *group : Groups())
    for (QWidget *item : group->Items())
      if (auto *panel = dynamic_cast<TMenuItemPanel *>(item))
        SetTagByte(panel->Tag, mtbSelected, 0);
}

void TMainForm_Menu::RepaintItems() {
  for (TMenuGroupPanel *group : Groups()) {
    const QList<QWidget *> &items = group->Items();
    for (int i = 0; i < items.size(); ++i) {
      auto *panel = dynamic_cast<TMenuItemPanel *>(items.at(i));
      if (!panel || IsSeparator(panel))
        continue;
      const bool disabled = GetTagByte(panel->Tag, mtbDisabled) != 0;
      const bool selected = GetTagByte(panel->Tag, mtbSelected) != 0;
      const int id = GetTagByte(panel->Tag, mtbMenuId);
      // Headers (index 0) and selected entries get a coloured background and white text; a
      // disabled header keeps a white background and gets a green icon.
      if (i == 0 || selected) {
        panel->setColours(disabled ? 0xFFFFFF : (selected ? MenuColours::Selected : MenuColours::GroupHeader),
                          0xFFFFFF);
        SetItemIcon(panel->Icon, id, !disabled);
      } else {
        panel->setColours(0xFFFFFF, 0x000000);
        SetItemIcon(panel->Icon, id, false);
      }
    }
  }
}

void TMainForm_Menu::SetItemIcon(TMenuIcon *AImage, int AMenuId, bool AWhite) {
  const TMenuEntry *entry = FindEntry(AMenuId);
  if (!entry || !AImage)
    return;
  // These three header ids always use the white picture, even on a white background.
  const bool alwaysWhite = AMenuId == miWelcome || AMenuId == miOptions || AMenuId == miSupport;
  AImage->setPicture(QString::fromLatin1(entry->IconName) +
                     ((AWhite || alwaysWhite) ? QStringLiteral("_White") : QStringLiteral("_Green")));
}

void TMainForm_Menu::ItemMouseDown(QWidget *ASender) {
  TMenuItemPanel *panel = PanelOf(ASender);
  // The Disabled byte blocks both real and posted clicks, since posted clicks bypass the widget's
  // enabled state.
  if (!panel || GetTagByte(panel->Tag, mtbDisabled))
    return;
  auto *group = dynamic_cast<TMenuGroupPanel *>(panel->parentWidget());
  bool expanding = false;
  const bool canSelect = GetTagByte(panel->Tag, mtbCanSelect) != 0;
  if (canSelect) {
    ClearSelection();
    SetTagByte(panel->Tag, mtbSelected, 1);
    CollapseGroups(group);
    // Clicking a header opens its group to full height and reports expanding; clicking an entry
    // also marks its header selected, so the header keeps the selected colour.
    if (group && group->Items().value(0) == panel) {
      group->setAutoSize(true);
      expanding = true;
    } else if (group) {
      if (auto *header = dynamic_cast<TMenuItemPanel *>(group->Items().value(0)))
        SetTagByte(header->Tag, mtbSelected, 1);
    }
    RepaintItems();
    // Repaints the clicked entry in hover colours at once, since the pointer is still over it.
    ItemMouseEnter(panel);
  }
  // The callback may navigate or open windows; the menu's own state is complete before it runs.
  if (FOnItemClicked)
    FOnItemClicked(TMainForm_Menu_Item(GetTagByte(panel->Tag, mtbMenuId)), canSelect, expanding);
}

void TMainForm_Menu::ItemMouseEnter(QWidget *ASender) {
  TMenuItemPanel *panel = PanelOf(ASender);
  if (!panel || GetTagByte(panel->Tag, mtbDisabled))
    return;
  panel->setColours(GetTagByte(panel->Tag, mtbSelected) ? MenuColours::HoverSelected : MenuColours::Hover, 0xFFFFFF);
  SetItemIcon(panel->Icon, GetTagByte(panel->Tag, mtbMenuId), true);
}

// The sender is ignored; the whole menu is repainted.
void TMainForm_Menu::ItemMouseLeave(QWidget *) { RepaintItems(); }

void TMainForm_Menu::Click(int AMenuId) {
  for (TMenuGroupPanel *group : Groups()) {
    for (QWidget *item : group->Items()) {
      auto *panel = dynamic_cast<TMenuItemPanel *>(item);
      if (!panel || GetTagByte(panel->Tag, mtbMenuId) != AMenuId)
        continue;
      // In a closed group the header's click is posted first, so the group opens before the entry
      // is clicked; an unknown id posts nothing.
      if (!group->AutoSize())
        PostClick(group->Items().value(0));
      PostClick(panel);
      return;
    }
  }
}

void TMainForm_Menu::PostClick(QWidget *APanel) {
  if (APanel)
    QCoreApplication::postEvent(APanel, new TMenuClickEvent());
}

void TMainForm_Menu::Disable(QWidget *AMenuItem, bool ADisabled) {
  auto *panel = dynamic_cast<TMenuItemPanel *>(AMenuItem);
  if (!panel)
    return;
  SetTagByte(panel->Tag, mtbDisabled, ADisabled ? 1 : 0);
  // The Tag byte is set before repainting, since RepaintItems reads it to pick the colours.
  SetControlsEnabled(panel, !ADisabled, true, {});
  RepaintItems();
}
