#pragma once
// The main window's side menu: a column of collapsible groups (Welcome, Income Tax, Value Added
// Tax, Options, Support) built from small panels at run time. Every entry keeps its whole state
// in its four-byte Tag, so the menu object itself only knows its container and its callback.
// Clicks made by code are posted, never run at once: the page changes after the caller's handler
// returns (or inside a modal window's loop), exactly as a click by the user would.

#include <QEvent>
#include <QLabel>
#include <QWidget>
#include <cstdint>
#include <functional>

// The menu ids. Their numbers are stored in the settings file as the remembered page.
enum TMainForm_Menu_Item : std::uint8_t {
  miWelcome = 0,
  miIT = 1,
  miITObligations = 2,
  miITBusinessFigures = 3,
  miITIndividualFigures = 4,
  miITCalculation = 5,
  miITAccountInformation = 6,
  miITTaxPayers = 7,
  miITServiceAvailability = 8,
  miVAT = 9,
  miVATObligations = 10,
  miVATAccountInformation = 11,
  miVATBusinesses = 12,
  miVATServiceAvailability = 13,
  miOptions = 14,
  miOptionsAgents = 15,
  miOptionsDataFolder = 17,
  miOptionsBackup = 18,
  miOptionsProxy = 19,
  miOptionsUpdate = 20,
  miOptionsPreferences = 22,
  miSupport = 23,
  miSupportHelp = 24,
  miSupportGuides = 25,
  miSupportKnowledgeBase = 26,
};

// The callback: the entry's id, whether it can be selected, and whether the click opened a group.
using TMainForm_Menu_Item_Clicked =
    std::function<void(TMainForm_Menu_Item AMenuId, bool ACanSelect, bool AExpanding)>;

// Colours of the menu (and of hovered links elsewhere in the main window).
namespace MenuColours {
inline constexpr unsigned Selected = 0x01928C;      // selected entry or header
inline constexpr unsigned GroupHeader = 0xFF6C3A;   // header of a group without the selection
inline constexpr unsigned HoverSelected = 0x01A0A8; // hover over a selected entry
inline constexpr unsigned Hover = 0xFF8C50;         // hover over any other entry
} // namespace MenuColours

class TMainForm_Menu;

// The picture of an entry: an SVG drawn centred and scaled to fit.
class TMenuIcon : public QLabel {
public:
  explicit TMenuIcon(QWidget *AParent);
  void setPicture(const QString &AResourceName);
  const QString &pictureName() const { return FPictureName; }

protected:
  void resizeEvent(QResizeEvent *AEvent) override;

private:
  void render();
  QString FPictureName;
};

// One entry: a panel 36 pixels high holding the icon and the caption.
class TMenuItemPanel : public QWidget {
public:
  TMenuItemPanel(TMainForm_Menu *AMenu, QWidget *AParent);
  std::uint32_t Tag = 0;
  TMenuIcon *Icon = nullptr;
  QLabel *Caption = nullptr;

  void setColours(unsigned ABackground, unsigned AText);
  unsigned background() const { return FBackground; }
  unsigned textColour() const { return FText; }

protected:
  bool event(QEvent *AEvent) override;
  void mousePressEvent(QMouseEvent *AEvent) override;
  void enterEvent(QEnterEvent *AEvent) override;
  void leaveEvent(QEvent *AEvent) override;
  void resizeEvent(QResizeEvent *AEvent) override;

private:
  TMainForm_Menu *FMenu;
  unsigned FBackground = 0xFFFFFF, FText = 0;
};

// A group: its header, then each further entry, every one followed by a one-pixel separator.
// While open it is as high as all its children; closed, only the header and first separator show.
class TMenuGroupPanel : public QWidget {
public:
  explicit TMenuGroupPanel(QWidget *AParent);
  bool AutoSize() const { return FAutoSize; }
  void setAutoSize(bool AAutoSize);
  void setClosedHeight(int AHeight);
  // The group's children in order (entries and separators).
  const QList<QWidget *> &Items() const { return FItems; }
  void addItem(QWidget *AItem);
  void arrange();

protected:
  void resizeEvent(QResizeEvent *AEvent) override;

private:
  QList<QWidget *> FItems;
  bool FAutoSize = true;
};

// The event that carries a posted click to an entry panel.
class TMenuClickEvent : public QEvent {
public:
  static QEvent::Type eventType();
  TMenuClickEvent() : QEvent(eventType()) {}
};

class TMainForm_Menu {
public:
  // Builds the whole menu once in AContainer and posts the click of the Welcome entry.
  void Build(QWidget *AContainer, TMainForm_Menu_Item_Clicked AOnItemClicked);
  // Clicks the entry with this id, asynchronously; nothing when no entry has it.
  void Click(int AMenuId);
  // Greys out an entry (callers pass a group's header) or brings it back.
  void Disable(QWidget *AMenuItem, bool ADisabled);

  // The group panels in their order, and the entry panel of an id (nullptr when none).
  QList<TMenuGroupPanel *> Groups() const;
  TMenuItemPanel *ItemPanel(int AMenuId) const;
  QWidget *Container() const { return FContainer; }

  static std::uint8_t GetTagByte(std::uint32_t ATag, int AIndex);
  static void SetTagByte(std::uint32_t &ATag, int AIndex, std::uint8_t AValue);

  // The mouse handlers of the entries (the sender is the entry panel or one of its children).
  void ItemMouseDown(QWidget *ASender);
  void ItemMouseEnter(QWidget *ASender);
  void ItemMouseLeave(QWidget *ASender);

private:
  TMenuGroupPanel *AddMenuItem(TMenuGroupPanel *AGroup, TMainForm_Menu_Item AMenuId, const QString &ACaption,
                               const QString &AHint, bool ADisabled, bool ACanSelect);
  void CollapseGroups(TMenuGroupPanel *AKeep);
  void ClearSelection();
  void RepaintItems();
  void SetItemIcon(TMenuIcon *AImage, int AMenuId, bool AWhite);
  void PostClick(QWidget *APanel);

  QWidget *FContainer = nullptr;
  TMainForm_Menu_Item_Clicked FOnItemClicked;
};

// Tag byte positions of an entry panel.
enum : int { mtbCanSelect = 0, mtbDisabled = 1, mtbMenuId = 2, mtbSelected = 3 };

// The one menu object of the program.
extern TMainForm_Menu *MainForm_Menu;

// The picture of a resource name ("Welcome_White"), looked up without regard to case; null when
// the program holds no such picture.
QString MenuPicturePath(const QString &AResourceName);
