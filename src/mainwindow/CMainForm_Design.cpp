// The main window's design: the frame (top strip, side menu, about panel, card panel) and every
// page with its panels and controls, in pixels at the designed 96 dots per inch. Panels are placed
// by their alignment (CMainForm_Support); LayoutPanels then gives the proportional sizes.
#include "framework/CDateEdit.h"
#include "framework/CGrid.h"
#include "mainwindow/CMainForm.h"
#include "mainwindow/CMainForm_Support.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QPainter>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

// Builds the whole widget tree of the main window in code. Small factory helpers in an anonymous
// namespace create panels, labels, links, images, grids, buttons and combos. Each helper gives its
// widget an object name, a starting size and an alignment through SetAlign, then returns it so
// callers can nest more widgets inside. Composite helpers such as Heading, LinkPanel, TitleStrip,
// GridPanel and ListCard stack these pieces into the patterns the pages repeat. BuildDesign
// creates the frame, then calls the card builders in a fixed order, and each builder adds its
// pages to a QStackedWidget, so creation order is also page-index order. Only a few widgets are
// stored in form members; the rest are reachable by object name, or not at all when unnamed, and
// BorderColour is the outline colour of framed panels.
constexpr unsigned BorderColour = 0xDCDCDC;

// Splits a 0xRRGGBB value into its three bytes. For 0x102030 the shifts give red 0x10 (16), green
// 0x20 (32) and blue 0x30 (48); any bits above the low 24 are dropped by the masks.
QColor Rgb(unsigned AValue) { return QColor::fromRgb((AValue >> 16) & 0xFF, (AValue >> 8) & 0xFF, AValue & 0xFF); }

// A panel with an optional thin border, as the page panels are drawn.
class TPanel : public QWidget {
public:
  // Only a framed panel gets contents margins, 12 pixels at the sides and 8 above and below,
  // inside its border; an unframed panel keeps QWidget's zero margins.
  TPanel(QWidget *AParent, bool AFramed) : QWidget(AParent), FFramed(AFramed) {
    if (AFramed)
      setContentsMargins(12, 8, 12, 8);
  }

protected:
  // Unframed panels paint nothing, so whatever lies behind them shows through.
  void paintEvent(QPaintEvent *) override {
    if (!FFramed)
      return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(Rgb(BorderColour), 1));
    // The white brush fills the inside of the outline, so a framed panel is opaque even where its
    // children leave gaps.
    painter.setBrush(Qt::white);
    // The rectangle is inset by half a pixel on every side so the 1-pixel antialiased pen falls on
    // whole pixel rows and columns rather than being smeared across two; the 6-pixel corner radius
    // keeps the rounded edge inside the widget.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 6, 6);
  }

private:
  // Set once in the constructor; it decides both the margins and whether paintEvent draws
  // anything.
  bool FFramed;
};

// Sizes are set in pixels rather than points, to match the design's pixel measures; every font set
// in this file comes from here with the same family.
QFont PixelFont(int APixels, bool ABold = false) {
  QFont font(QStringLiteral("DejaVu Sans"));
  font.setPixelSize(APixels);
  font.setBold(ABold);
  return font;
}

// Creates a TPanel, names it only when AName is not null, and gives it its starting size before
// SetAlign records the alignment and outer margins. Unnamed panels serve as rows and columns that
// nothing needs to find again.
QWidget *Panel(QWidget *AParent, const char *AName, TAlign AAlign, int AWidth, int AHeight, bool AFramed = false,
               const QMargins &AMargins = QMargins()) {
  auto *panel = new TPanel(AParent, AFramed);
  if (AName)
    panel->setObjectName(QString::fromLatin1(AName));
  panel->resize(AWidth, AHeight);
  SetAlign(panel, AAlign, AMargins);
  return panel;
}

// Builds a plain-text label in the pixel font. The font is set before sizeHint is read, so the
// starting width fits the text at that size; the height is always the given one, 22 by default.
QLabel *Label(QWidget *AParent, const char *AName, const QString &AText, TAlign AAlign = alTop, int AHeight = 22,
              const QMargins &AMargins = QMargins(), int APixels = 13, bool ABold = false) {
  auto *label = new QLabel(AText, AParent);
  if (AName)
    label->setObjectName(QString::fromLatin1(AName));
  // Plain text format keeps a caption that contains markup characters from being shown as rich
  // text.
  label->setTextFormat(Qt::PlainText);
  label->setFont(PixelFont(APixels, ABold));
  label->resize(label->sizeHint().width(), AHeight);
  SetAlign(label, AAlign, AMargins);
  return label;
}

// Builds a wrapping paragraph on top of Label: always top-aligned, grey, anchored at its top-left
// corner, and 36 pixels tall unless told otherwise.
QLabel *Text(QWidget *AParent, const QString &AText, int AHeight = 36, const QMargins &AMargins = QMargins()) {
  QLabel *label = Label(AParent, nullptr, AText, alTop, AHeight, AMargins);
  label->setWordWrap(true);
  label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  QPalette pal = label->palette();
  // Only the Active and Inactive groups get the grey; the Disabled group keeps the palette's own
  // text colour, so a disabled paragraph still looks disabled.
  for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive})
    pal.setColor(group, QPalette::WindowText, QColor(0x50, 0x50, 0x50));
  label->setPalette(pal);
  return label;
}

// Same shape as Label but for a TLinkLabel with an underlined font. Unlike Label it always sets
// the object name, and every call in this file passes one.
TLinkLabel *Link(QWidget *AParent, const char *AName, const QString &AText, TAlign AAlign = alTop, int AHeight = 22,
                 const QMargins &AMargins = QMargins(), int APixels = 13, bool ABold = false) {
  auto *link = new TLinkLabel(AText, AParent);
  link->setObjectName(QString::fromLatin1(AName));
  QFont font = PixelFont(APixels, ABold);
  font.setUnderline(true);
  link->setFont(font);
  // The underline is set before sizeHint is read, so the width covers the text as drawn.
  link->resize(link->sizeHint().width(), AHeight);
  SetAlign(link, AAlign, AMargins);
  return link;
}

// A link of a list: it takes only its text's width, so the row's empty end does not react.
TLinkLabel *ListLink(QWidget *AParent, const char *AName, const QString &AText, int ALeft = 32) {
  // Each link gets its own 22-pixel row panel aligned to the top, so consecutive calls stack links
  // in a column. The row is unnamed; callers that need it name it through the link's parentWidget.
  QWidget *row = Panel(AParent, nullptr, alTop, 10, 22);
  // ALeft is the indent. The default 32 lines the link up under a heading caption (the 24-pixel
  // icon plus its 8-pixel gap), while lists that already sit in an indented column pass 0.
  TLinkLabel *link = Link(row, AName, AText, alLeft, 22, QMargins(ALeft, 0, 0, 0));
  return link;
}

// Creates a TClickImage for the named picture at a fixed size; as with Panel, the name is
// optional.
TClickImage *Image(QWidget *AParent, const char *AName, const QString &APicture, TAlign AAlign, int AWidth,
                   int AHeight, const QMargins &AMargins = QMargins()) {
  auto *image = new TClickImage(APicture, AParent);
  if (AName)
    image->setObjectName(QString::fromLatin1(AName));
  image->resize(AWidth, AHeight);
  SetAlign(image, AAlign, AMargins);
  return image;
}

// A list grid; its columns are given by the page that fills it.
TGrid *Grid(QWidget *AParent, const char *AName, const QMargins &AMargins = QMargins()) {
  // The grid gets the name twice, as a constructor argument and as its object name, and it is
  // always aligned to the client area of its parent.
  auto *grid = new TGrid(AParent, QString::fromLatin1(AName));
  grid->setObjectName(QString::fromLatin1(AName));
  SetAlign(grid, alClient, AMargins);
  return grid;
}

// Buttons are always 28 pixels tall and 90 wide unless AWidth says otherwise; the 28 matches the
// height of the bar ListCard puts its Add button in.
QPushButton *Button(QWidget *AParent, const char *AName, const QString &AText, TAlign AAlign, int AWidth = 90,
                    const QMargins &AMargins = QMargins()) {
  auto *button = new QPushButton(AText, AParent);
  button->setObjectName(QString::fromLatin1(AName));
  button->resize(AWidth, 28);
  SetAlign(button, AAlign, AMargins);
  return button;
}

// A combo is 26 pixels tall and shows up to 32 entries in its drop-down before it scrolls.
QComboBox *Combo(QWidget *AParent, const char *AName, TAlign AAlign, int AWidth, const QMargins &AMargins = {}) {
  auto *combo = new QComboBox(AParent);
  combo->setObjectName(QString::fromLatin1(AName));
  combo->setMaxVisibleItems(32);
  combo->resize(AWidth, 26);
  SetAlign(combo, AAlign, AMargins);
  return combo;
}

// The heading of a linked panel: its icon and the heading link (or a plain heading).
void Heading(QWidget *APanel, const QString &AIcon, const char *ALinkName, const QString &ACaption) {
  // The row is 30 pixels tall, the 24-pixel icon plus its 3-pixel margins above and below (3 + 24
  // + 3), with the caption in 15 bold pixels.
  QWidget *row = Panel(APanel, nullptr, alTop, 10, 30);
  Image(row, nullptr, AIcon, alLeft, 24, 24, QMargins(0, 3, 8, 3));
  // A null ALinkName gives a plain bold label, centred vertically in the 30-pixel row, instead of
  // a link; the Quick Actions and Tasks Remaining headings use this.
  if (ALinkName)
    Link(row, ALinkName, ACaption, alLeft, 30, QMargins(), 15, true);
  else
    Label(row, nullptr, ACaption, alLeft, 30, QMargins(), 15, true)->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
}

// A framed panel with a heading link, its icon and a line of explanation.
QWidget *LinkPanel(QWidget *AParent, const char *APanelName, TAlign AAlign, int AWidth, int AHeight, const QString &AIcon,
                   const char *ALinkName, const QString &ACaption, const QString &AExplanation,
                   const QMargins &AMargins = QMargins()) {
  // The panel is always framed, and its heading row is added before the explanation.
  QWidget *panel = Panel(AParent, APanelName, AAlign, AWidth, AHeight, true, AMargins);
  Heading(panel, AIcon, ALinkName, ACaption);
  // An empty explanation adds no paragraph, leaving room for links the caller adds below the
  // heading, as the VAT Quick Actions panel does. Otherwise the paragraph is 86 pixels tall and
  // indented 32 pixels, the icon's 24 plus its 8-pixel gap, so it starts under the caption text.
  if (!AExplanation.isEmpty())
    Text(panel, AExplanation, 86, QMargins(32, 2, 0, 0));
  return panel;
}

// A page of a card panel, named for the navigation that shows it.
QWidget *Card(QStackedWidget *AStack, const char *AName) {
  // The card is created without a parent and addWidget reparents it to the stack. Each card's
  // index is the number of cards added before it, and callers find cards by the object name given
  // here.
  auto *card = new QWidget;
  card->setObjectName(QString::fromLatin1(AName));
  AStack->addWidget(card);
  return card;
}

// The strip above a sub-page's content, holding the guidance and help images at the right.
QWidget *TitleStripImages(QWidget *ACard, const char *AGuidance, const char *AHelp) {
  // The strip is 34 pixels tall with an 8-pixel gap below. Each 24-pixel image has 5-pixel margins
  // above and below (5 + 24 + 5 = 34) and 8 to its left.
  QWidget *strip = Panel(ACard, nullptr, alTop, 10, 34, false, QMargins(0, 0, 0, 8));
  // Either image is skipped when its name is null; the help image is created before the guidance
  // image.
  if (AHelp)
    Image(strip, AHelp, QStringLiteral("Help_Green"), alRight, 24, 24, QMargins(8, 5, 0, 5));
  if (AGuidance)
    Image(strip, AGuidance, QStringLiteral("Guidance_Green"), alRight, 24, 24, QMargins(8, 5, 0, 5));
  return strip;
}

// The title strip of a sub-page: the title, then the guidance and help images at the right.
QWidget *TitleStrip(QWidget *ACard, const QString &ATitle, const char *AGuidance, const char *AHelp) {
  // The title is added after the images, in 17 bold pixels and vertically centred.
  QWidget *strip = TitleStripImages(ACard, AGuidance, AHelp);
  Label(strip, nullptr, ATitle, alLeft, 34, QMargins(), 17, true)->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  return strip;
}

// The title strip of a page reached from another: a link back to that page, then " | " and this
// page's name.
QWidget *BackLinkTitleStrip(QWidget *ACard, const char *ALinkName, const QString &ABackTo, const QString &APage,
                            const char *AGuidance, const char *AHelp) {
  // The back link and the page name share the title's 17-pixel bold font, so a line such as
  // "Account Information | Penalties" reads as one title.
  QWidget *strip = TitleStripImages(ACard, AGuidance, AHelp);
  Link(strip, ALinkName, ABackTo, alLeft, 34, QMargins(), 17, true);
  Label(strip, nullptr, QStringLiteral(" | ") + APage, alLeft, 34, QMargins(), 17, true)
      ->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  return strip;
}

// A framed panel with a title over a grid.
QWidget *GridPanel(QWidget *AParent, const char *APanelName, TAlign AAlign, const QString &ATitle,
                   const char *AGridName, const QMargins &AMargins = QMargins()) {
  // The panel starts 200 pixels tall; the title row takes 26 pixels and the grid the rest of the
  // panel.
  QWidget *panel = Panel(AParent, APanelName, AAlign, 10, 200, true, AMargins);
  Label(panel, nullptr, ATitle, alTop, 26, QMargins(), 14, true);
  Grid(panel, AGridName);
  return panel;
}

// A page listing records: its title strip, an Add button at the right, then the list.
void ListCard(QStackedWidget *AStack, const char *ACardName, const QString &ATitle, const char *AGuidance,
              const char *AHelp, const char *AAddName, const char *AGridName) {
  // The page is added to AStack under ACardName. It holds its title strip, then a 28-pixel bar
  // with an 8-pixel gap below and a right-aligned Add button, then the grid.
  QWidget *card = Card(AStack, ACardName);
  TitleStrip(card, ATitle, AGuidance, AHelp);
  QWidget *bar = Panel(card, nullptr, alTop, 10, 28, false, QMargins(0, 0, 0, 8));
  Button(bar, AAddName, QStringLiteral("Add"), alRight);
  Grid(card, AGridName);
}

// A caption and its value on one row.
QLabel *ValueRow(QWidget *AParent, const QString &ACaption, const char *AValueName, const QString &AValue,
                 int ACaptionWidth = 190) {
  // The row is 22 pixels tall. Label first sizes the caption to its text, then the resize to
  // ACaptionWidth overrides that width, so rows given the same width start their values in one
  // column whatever the caption length. The value label is returned.
  QWidget *row = Panel(AParent, nullptr, alTop, 10, 22);
  Label(row, nullptr, ACaption, alLeft, 22)->resize(ACaptionWidth, 22);
  return Label(row, AValueName, AValue, alClient, 22);
}

} // namespace

// ---------------------------------------------------------------------------------------------

void TMainForm::BuildDesign() {
  // The 13-pixel font on the form is inherited by widgets here that get no font of their own, such
  // as the buttons, combos and the check box.
  setFont(PixelFont(13));
  // Auto-fill with a white Window colour paints the form white behind every unframed panel; the
  // same palette is reused below for the menu widget.
  setAutoFillBackground(true);
  QPalette pal = palette();
  pal.setColor(QPalette::Window, Qt::white);
  setPalette(pal);

  // Top strip: the logo, then the current page's icon and title.
  MainPanelTop = Panel(this, "MainPanelTop", alTop, 1084, 72);
  // The logo is 220 pixels wide, the same as the menu column below it, and 68 tall with 2-pixel
  // margins, filling the 72-pixel strip.
  Image(MainPanelTop, "MainLogo", QStringLiteral("Logo"), alLeft, 220, 68, QMargins(0, 2, 0, 2));
  QWidget *titlePanel = Panel(MainPanelTop, "MainPanelTitle", alClient, 10, 72);
  // The page icon and title start empty. The 40-pixel icon with 16-pixel margins above and below
  // fills the 72-pixel strip (16 + 40 + 16).
  MainImage = Image(titlePanel, "MainImage", QString(), alLeft, 40, 40, QMargins(24, 16, 8, 16));
  MainLabel = Label(titlePanel, "MainLabel", QString(), alClient, 72, QMargins(), 21, true);
  MainLabel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);

  // Left column: the scrolling menu and the about panel below it.
  QWidget *menuPanel = Panel(this, "MainMenuPanel", alLeft, 220, 10);
  // The about panel is 92 pixels tall, enough for four 20-pixel labels whose tops are 6, 28, 48
  // and 68, the last ending at 88.
  QWidget *about = Panel(menuPanel, "MainAboutPanel", alBottom, 220, 92);
  // Each tuple holds a name, a starting text and a top offset. These labels are placed with
  // setGeometry at fixed spots rather than by alignment.
  for (auto [name, text, top] : {std::tuple{"MainAboutLabel1", "Vornalk", 6}, std::tuple{"MainAboutVersion", "", 28},
                                 std::tuple{"MainAboutLabel2", "", 48}, std::tuple{"MainAboutLabel3", "", 68}}) {
    QLabel *label = new QLabel(QString::fromLatin1(text), about);
    label->setObjectName(QString::fromLatin1(name));
    label->setAlignment(Qt::AlignCenter);
    // name is a const char pointer, so it is wrapped in std::string_view to compare characters; a
    // plain == would compare addresses. The first label gets 15 bold pixels and the rest 11
    // regular.
    label->setFont(PixelFont(name == std::string_view("MainAboutLabel1") ? 15 : 11,
                             name == std::string_view("MainAboutLabel1")));
    label->setGeometry(0, top, 220, 20);
  }
  // The loop keeps no pointers, so the two labels the form needs are fetched back by name; the
  // third only has its text set.
  MainAboutVersion = about->findChild<QLabel *>(QStringLiteral("MainAboutVersion"));
  MainAboutLabel2 = about->findChild<QLabel *>(QStringLiteral("MainAboutLabel2"));
  about->findChild<QLabel *>(QStringLiteral("MainAboutLabel3"))->setText(QStringLiteral("Vornalk Software"));

  auto *scroll = new QScrollArea(menuPanel);
  scroll->setObjectName(QStringLiteral("MainMenuScroll"));
  scroll->setFrameShape(QFrame::NoFrame);
  // With no horizontal scroll bar and a resizable widget, the menu is stretched to the viewport's
  // width and scrolls only vertically.
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll->setWidgetResizable(true);
  SetAlign(scroll, alClient);
  MainMenu = new QWidget;
  MainMenu->setObjectName(QStringLiteral("MainMenu"));
  // The menu widget fills its background from the form's white palette.
  MainMenu->setAutoFillBackground(true);
  MainMenu->setPalette(pal);
  auto *menuLayout = new QVBoxLayout(MainMenu);
  // With no margins or spacing, entries in this layout sit edge to edge; the stretch with factor 1
  // absorbs any spare height.
  menuLayout->setContentsMargins(0, 0, 0, 0);
  menuLayout->setSpacing(0);
  menuLayout->addStretch(1);
  scroll->setWidget(MainMenu);

  // The pages.
  MainCardPanel = new QStackedWidget(this);
  MainCardPanel->setObjectName(QStringLiteral("MainCardPanel"));
  // The stack's contents margins give every page 24 pixels at the sides, 12 above and 22 below.
  MainCardPanel->setContentsMargins(24, 12, 24, 22);
  SetAlign(MainCardPanel, alClient);

  // The call order fixes the page indices of MainCardPanel: Welcome 0, IT 1, VAT 2, Options 3,
  // Options Agents 4 and Support 5, since BuildOptionsCards adds two cards. The first card added
  // becomes the stack's current page.
  BuildWelcomeCard();
  BuildITCard();
  BuildVATCard();
  BuildOptionsCards();
  BuildSupportCard();
}

// Builds the Welcome page as two columns of framed panels. Income Tax, Options and Notification
// are on the left; VAT, Support and Quick Actions are on the right; each column's last panel is
// client-aligned.
void TMainForm::BuildWelcomeCard() {
  QWidget *card = Card(MainCardPanel, "MainCardWelcome");

  // The left column is 400 pixels wide; the right column takes the rest after a 16-pixel gap.
  QWidget *left = Panel(card, "MCW_PanelLeft", alLeft, 400, 10);
  QWidget *right = Panel(card, "MCW_PanelRight", alClient, 10, 10, false, QMargins(16, 0, 0, 0));

  // Income Tax.
  QWidget *it = Panel(left, "MCW_ITPanel", alTop, 400, 235, true);
  Heading(it, QStringLiteral("Income_Tax_Green"), "MCW_IT", QStringLiteral("Income Tax"));
  // The explanation sits in a 168-pixel sub-panel on the left, and the links sit in the space
  // beside it, 8 pixels further in. Because that column is already offset, the links use an indent
  // of 0.
  Text(Panel(it, "MCW_ITPanelLeft", alLeft, 168, 10, false, QMargins(0, 4, 0, 0)),
       QStringLiteral("Submit income tax returns to HMRC when figures are held in an Excel spreadsheet, TXT file or "
                      "CSV file."),
       130, QMargins(32, 0, 0, 0));
  QWidget *itLinks = Panel(it, nullptr, alClient, 10, 10, false, QMargins(8, 4, 0, 0));
  ListLink(itLinks, "MCW_ITObligations", QStringLiteral("Obligations"), 0);
  ListLink(itLinks, "MCW_ITBusinessFigures", QStringLiteral("Business Figures"), 0);
  ListLink(itLinks, "MCW_ITIndividualFigures", QStringLiteral("Individual Figures"), 0);
  ListLink(itLinks, "MCW_ITCalculation", QStringLiteral("Calculation"), 0);
  ListLink(itLinks, "MCW_ITAccountInformation", QStringLiteral("Account Information"), 0);
  ListLink(itLinks, "MCW_ITTaxPayers", QStringLiteral("Taxpayers"), 0);
  ListLink(itLinks, "MCW_ITServiceAvailability", QStringLiteral("Service Availability..."), 0);

  // Value Added Tax.
  QWidget *vat = Panel(right, "MCW_VATPanel", alTop, 400, 235, true);
  Heading(vat, QStringLiteral("Value_Added_Tax_Green"), "MCW_VAT", QStringLiteral("Value Added Tax"));
  Text(Panel(vat, "MCW_VATPanelLeft", alLeft, 168, 10, false, QMargins(0, 4, 0, 0)),
       QStringLiteral("Submit VAT returns to HMRC when figures are held in an Excel spreadsheet, TXT file or CSV "
                      "file."),
       130, QMargins(32, 0, 0, 0));
  QWidget *vatLinks = Panel(vat, nullptr, alClient, 10, 10, false, QMargins(8, 4, 0, 0));
  ListLink(vatLinks, "MCW_VATObligations", QStringLiteral("Obligations"), 0);
  ListLink(vatLinks, "MCW_VATBusiness", QStringLiteral("Businesses"), 0);
  ListLink(vatLinks, "MCW_VATAccountInformation", QStringLiteral("Account Information"), 0);
  ListLink(vatLinks, "MCW_VATServiceAvailability", QStringLiteral("Service Availability..."), 0);

  // Options.
  QWidget *options = Panel(left, "MCW_OptionsPanel", alTop, 400, 198, true, QMargins(0, 12, 0, 0));
  Heading(options, QStringLiteral("Options_Green"), "MCW_Options", QStringLiteral("Options"));
  // An empty 168-pixel sub-panel keeps the Options links in the same column as the Income Tax
  // links above, though Options has no explanation.
  Panel(options, "MCW_OptionsPanelLeft", alLeft, 168, 10);
  QWidget *optionLinks = Panel(options, nullptr, alClient, 10, 10, false, QMargins(8, 4, 0, 0));
  ListLink(optionLinks, "MCW_OptionsDataFolder", QStringLiteral("Data Folder..."), 0);
  ListLink(optionLinks, "MCW_OptionsAgents", QStringLiteral("Agents"), 0);
  ListLink(optionLinks, "MCW_OptionsProxy", QStringLiteral("Proxy..."), 0);
  ListLink(optionLinks, "MCW_OptionsPreferences", QStringLiteral("Preferences..."), 0);
  ListLink(optionLinks, "MCW_OptionsUpdate", QStringLiteral("Update..."), 0);
  // The name goes to the row panel ListLink made, not to the link, so the whole row can be found
  // by that name.
  ListLink(optionLinks, "MCW_OptionsBackup", QStringLiteral("Backup..."), 0)
      ->parentWidget()
      ->setObjectName(QStringLiteral("MCW_OptionsBackupPanel"));

  // Support.
  QWidget *support = Panel(right, "MCW_SupportPanel", alTop, 400, 198, true, QMargins(0, 12, 0, 0));
  Heading(support, QStringLiteral("Support_Green"), "MCW_Support", QStringLiteral("Support"));
  Panel(support, "MCW_SupportPanelLeft", alLeft, 168, 10);
  QWidget *supportLinks = Panel(support, nullptr, alClient, 10, 10, false, QMargins(8, 4, 0, 0));
  ListLink(supportLinks, "MCW_SupportSAndG", QStringLiteral("HMRC Services and Guidance"), 0);
  ListLink(supportLinks, "MCW_SupportHelp", QStringLiteral("Help..."), 0);
  ListLink(supportLinks, "MCW_SupportKBase", QStringLiteral("Knowledge Base..."), 0);
  ListLink(supportLinks, "MCW_SupportGuides", QStringLiteral("Guides..."), 0);

  // Notification.
  QWidget *notification = Panel(left, "MCW_NotificationPanel", alClient, 10, 10, true, QMargins(0, 12, 0, 0));
  QWidget *notificationHead = Panel(notification, nullptr, alTop, 10, 30);
  Link(notificationHead, "MCW_NotificationViewAll", QStringLiteral("View all..."), alRight, 30);
  // The View all link is created first at the right, then the icon and the bold caption at the
  // left, in a 30-pixel row laid out like Heading's.
  Image(notificationHead, nullptr, QStringLiteral("Guidance_Green"), alLeft, 24, 24, QMargins(0, 3, 8, 3));
  Label(notificationHead, nullptr, QStringLiteral("Notification"), alLeft, 30, QMargins(), 15, true)
      ->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  // The notification text is read-only, frameless and indented 32 pixels to line up under the
  // caption, and it fills the rest of the panel. It is kept in a form member rather than only by
  // name.
  MCW_NotificationInformation = new QPlainTextEdit(notification);
  MCW_NotificationInformation->setObjectName(QStringLiteral("MCW_NotificationInformation"));
  MCW_NotificationInformation->setReadOnly(true);
  MCW_NotificationInformation->setFrameShape(QFrame::NoFrame);
  SetAlign(MCW_NotificationInformation, alClient, QMargins(32, 2, 0, 0));

  // Quick actions.
  QWidget *quick = Panel(right, "MCW_QuickActionsPanel", alClient, 10, 10, true, QMargins(0, 12, 0, 0));
  // With a null link name the heading is a plain label. The two links keep ListLink's default
  // indent of 32, starting under the caption, and their rows are named the same way as the backup
  // row.
  Heading(quick, QStringLiteral("Update_Green"), nullptr, QStringLiteral("Quick Actions"));
  ListLink(quick, "MCW_QuickActionsAddBusiness", QStringLiteral("Add a business"))
      ->parentWidget()
      ->setObjectName(QStringLiteral("MCW_QuickActionsAddBusinessPanel"));
  ListLink(quick, "MCW_QuickActionsAddTaxpayer", QStringLiteral("Add a taxpayer"))
      ->parentWidget()
      ->setObjectName(QStringLiteral("MCW_QuickActionsAddTaxpayerPanel"));
}

// Builds the Income Tax page: a header strip of four framed panels over a nested stack,
// MCIT_CardPanel, that holds the section overview and its sub-pages.
void TMainForm::BuildITCard() {
  QWidget *card = Card(MainCardPanel, "MainCardIT");

  // Header strip: taxpayer, tax year, progress, tax due. Only the progress panel grows with the
  // window, so at the smallest window it must still hold its title and its two texts side by side;
  // the tax-year panel needs no more than its short combo and status.
  QWidget *top = Panel(card, "MCIT_PanelTop", alTop, 10, 104, false, QMargins(0, 0, 0, 12));
  QWidget *payer = Panel(top, "MCIT_TaxPayerPanel", alLeft, 290, 10, true);
  Link(payer, "MCIT_TaxPayer", QStringLiteral("Taxpayer"), alTop, 24, QMargins(), 14, true);
  // The taxpayer and tax-year combos are kept in form members; the labels around them are
  // reachable only by name.
  MCIT_TaxPayerCombo = Combo(payer, "MCIT_TaxPayerCombo", alTop, 10, QMargins(0, 2, 0, 4));
  QWidget *ninRow = Panel(payer, nullptr, alTop, 10, 22);
  // The caption's width comes from its text, and the number label fills the rest of the row.
  Label(ninRow, "MCIT_TaxPayerNinLabel", QStringLiteral("National Insurance number: "), alLeft, 22);
  Label(ninRow, "MCIT_TaxPayerNin", QString(), alClient, 22);

  QWidget *year = Panel(top, "MCIT_TaxYearPanel", alLeft, 130, 10, true, QMargins(12, 0, 0, 0));
  Link(year, "MCIT_TaxYear", QStringLiteral("Tax Year"), alTop, 24, QMargins(), 14, true);
  MCIT_TaxYearCombo = Combo(year, "MCIT_TaxYearCombo", alTop, 10, QMargins(0, 2, 0, 4));
  Label(year, "MCIT_TaxYearInformation", QString(), alTop, 22);

  QWidget *due = Panel(top, "MCIT_TaxDuePanel", alRight, 150, 10, true, QMargins(12, 0, 0, 0));
  Label(due, nullptr, QStringLiteral("Tax Due"), alTop, 24, QMargins(), 14, true);
  Label(due, "MCIT_TaxDueAmount", QStringLiteral("£0.00"), alTop, 28, QMargins(), 17, true);
  Label(due, "MCIT_TaxDueDisclaimer", QStringLiteral("Disclaimer"), alTop, 20);

  QWidget *progress = Panel(top, "MCIT_TaxReturnProgressPanel", alClient, 10, 10, true, QMargins(12, 0, 0, 0));
  Label(progress, nullptr, QStringLiteral("Tax Return Progress"), alTop, 24, QMargins(), 14, true);
  auto *bar = new QProgressBar(progress);
  bar->setObjectName(QStringLiteral("MCIT_TaxReturnProgressBar"));
  bar->setTextVisible(false);
  bar->resize(10, 14);
  // A 14-pixel bar with 6 pixels above and below takes a 26-pixel band, and its percentage text is
  // hidden.
  SetAlign(bar, alTop, QMargins(0, 6, 0, 6));
  QWidget *progressRow = Panel(progress, nullptr, alTop, 10, 22);
  // These two labels take their starting widths from their initial texts, one at each end of the
  // row.
  Label(progressRow, "MCIT_TaxReturnProgressDueDays", QStringLiteral("Due in 999 days"), alLeft, 22);
  Label(progressRow, "MCIT_TaxReturnProgressNextTask", QStringLiteral("Next Task"), alRight, 22);

  // The cards of this stack, in order, are the overview 0, Obligations 1, Business Figures 2,
  // Individual Figures 3, Calculation 4, Account Information 5 and Taxpayers 6.
  MCIT_CardPanel = new QStackedWidget(card);
  MCIT_CardPanel->setObjectName(QStringLiteral("MCIT_CardPanel"));
  SetAlign(MCIT_CardPanel, alClient);

  // Section overview: nine linked panels in three columns.
  QWidget *overview = Card(MCIT_CardPanel, "MCIT_CardIT");
  QWidget *colLeft = Panel(overview, "MCIT_PanelLeft", alLeft, 260, 10);
  QWidget *colRight = Panel(overview, "MCIT_PanelRight", alRight, 260, 10);
  // The left and right columns are fixed at 260 pixels, and the middle takes the rest with a
  // 12-pixel gap to each side.
  QWidget *colMiddle = Panel(overview, "MCIT_PanelMiddle", alClient, 10, 10, false, QMargins(12, 0, 12, 0));
  // One row of the table per linked panel: its column, panel name, link name, icon, caption and
  // explanation.
  struct TItPanel {
    QWidget *Column;
    const char *Panel, *Link, *Icon, *Caption, *Text;
  };
  const TItPanel itPanels[] = {
      {colLeft, "MCIT_TailorTaxReturnPanel", "MCIT_TailorTaxReturn", "Preferences_Green", "Tailor Tax Return",
       "Tell HMRC which income and reliefs apply for the tax year."},
      {colLeft, "MCIT_BusinessFiguresPanel", "MCIT_BusinessFigures", "Business_Figures_Green", "Business Figures",
       "Quarterly updates and annual figures of each business."},
      {colLeft, "MCIT_AccountInfoPanel", "MCIT_AccountInfo", "Account_Information_Green", "Account Information",
       "Charges, payments and balance with HMRC."},
      {colMiddle, "MCIT_TasksRemainPanel", nullptr, "Obligations_Green", "Tasks Remaining",
       "What is still to do for the tax year."},
      {colMiddle, "MCIT_IndividualFiguresPanel", "MCIT_IndividualFigures", "Individual_Figures_Green",
       "Individual Figures", "Income, reliefs and charges other than business figures."},
      {colMiddle, "MCIT_TaxPayersPanel", "MCIT_TaxPayers", "Tax_Payers_Green", "Taxpayers",
       "View, add, amend and delete taxpayers."},
      {colRight, "MCIT_ObligationsPanel", "MCIT_Obligations", "Obligations_Green", "Obligations",
       "Open and fulfilled final declaration obligations."},
      {colRight, "MCIT_CalculationPanel", "MCIT_Calculation", "Calculation_Green", "Calculation",
       "Tax calculations and the final declaration."},
      {colRight, "MCIT_ServiceAvailabilityPanel", "MCIT_ServiceAvailability", "Service_Availability_Green",
       "Service Availability...", "Availability of the HMRC Making Tax Digital for Income Tax service."},
  };
  // Within each column the panels are created in table order, each 118 pixels tall with 12 below.
  // Tasks Remaining has no link, so LinkPanel gives it a plain heading. Captions and texts go
  // through fromUtf8, icons through fromLatin1.
  for (const TItPanel &p : itPanels)
    LinkPanel(p.Column, p.Panel, alTop, 10, 118, QString::fromLatin1(p.Icon), p.Link, QString::fromUtf8(p.Caption),
              QString::fromUtf8(p.Text), QMargins(0, 0, 0, 12));

  // Obligations.
  QWidget *obligations = Card(MCIT_CardPanel, "MCIT_CardObligations");
  TitleStrip(obligations, QStringLiteral("Obligations"), "MCIT_CO_ObligationsGuidance", "MCIT_CO_ObligationsHelp");
  // The information panel is aligned to the bottom and created before the grids. It is 30 pixels
  // tall, with an 8-pixel gap above, and holds a 22-pixel paragraph.
  Text(Panel(obligations, "MCIT_CO_InfoPanel", alBottom, 10, 30, false, QMargins(0, 8, 0, 0)),
       QStringLiteral("Quarterly update obligations for each self-employment and property income can be viewed in "
                      "the Business Figures section."),
       22);
  // Open starts at GridPanel's 200 pixels; Fulfilled is client-aligned and takes what remains, 12
  // pixels below.
  GridPanel(obligations, "MCIT_CO_OpenPanel", alTop, QStringLiteral("Open"), "MCIT_CO_OpenGrid");
  GridPanel(obligations, "MCIT_CO_FulfilledPanel", alClient, QStringLiteral("Fulfilled"), "MCIT_CO_FulfilledGrid",
            QMargins(0, 12, 0, 0));

  // Business figures.
  QWidget *figures = Card(MCIT_CardPanel, "MCIT_CardBusinessFigures");
  TitleStrip(figures, QStringLiteral("Business Figures"), "MCIT_CBF_BFGuidance", "MCIT_CBF_BFHelp");
  // The business combo here is not kept in a member, unlike the header combos.
  QWidget *bfLeft = Panel(figures, "MCIT_CBF_PanelLeft", alLeft, 300, 10, true);
  Combo(bfLeft, "MCIT_CBF_BusinessCombo", alTop, 10, QMargins(0, 0, 0, 8));
  Label(bfLeft, nullptr, QStringLiteral("Business..."), alTop, 24, QMargins(), 14, true);
  // Every value row gets a caption width of 150, and the Change links use an indent of 150 too, so
  // each link starts in the value column under its value.
  ValueRow(bfLeft, QStringLiteral("Business type:"), "MCIT_CBF_Business_BusinessTypeValue", QString(), 150);
  ValueRow(bfLeft, QStringLiteral("Accounting type:"), "MCIT_CBF_Business_AccountingTypeValue", QString(), 150);
  ListLink(bfLeft, "MCIT_CBF_Business_AccountingTypeChange", QStringLiteral("Change"), 150);
  ValueRow(bfLeft, QStringLiteral("Quarterly period type:"), "MCIT_CBF_Business_QuarterlyTypeValue", QString(), 150);
  ListLink(bfLeft, "MCIT_CBF_Business_QuarterlyTypeChange", QStringLiteral("Change"), 150);
  ValueRow(bfLeft, QStringLiteral("LADR:"), "MCIT_CBF_Business_LADRValue", QString(), 150);
  ListLink(bfLeft, "MCIT_CBF_Business_LADRChange", QStringLiteral("Change"), 150);
  // Indent 0 puts this link at the panel's left edge, under the captions.
  ListLink(bfLeft, "MCIT_CBF_Business_ManagePOA", QStringLiteral("Manage periods of account..."), 0);
  Label(bfLeft, nullptr, QStringLiteral("Annual Summary..."), alTop, 26, QMargins(0, 8, 0, 0), 14, true);
  Label(bfLeft, nullptr, QStringLiteral("Losses..."), alTop, 26, QMargins(), 14, true);
  Text(bfLeft, QStringLiteral("Businesses are added and ceased using HMRC online services."), 36,
       QMargins(0, 8, 0, 0));
  QWidget *bfRight = Panel(figures, "MCIT_CBF_PanelRight", alClient, 10, 10, false, QMargins(12, 0, 0, 0));
  QWidget *quarterly = Panel(bfRight, "MCIT_CBF_QuarterlyUpdatesPanel", alTop, 10, 250, true);
  QWidget *quarterlyHead = Panel(quarterly, nullptr, alTop, 10, 30);
  // The status image is 22 pixels with 4-pixel margins above and below, filling the 30-pixel head
  // row (4 + 22 + 4).
  Image(quarterlyHead, "MCIT_CBF_QuarterlyUpdatesCompleteImage", QStringLiteral("Unused_Gray"), alLeft, 22, 22,
        QMargins(0, 4, 8, 4));
  Label(quarterlyHead, nullptr, QStringLiteral("Quarterly Updates"), alLeft, 30, QMargins(), 14, true);
  Button(quarterlyHead, "Button1", QStringLiteral("View"), alRight, 80);
  QComboBox *scenarios = Combo(quarterlyHead, "ComboBox1", alRight, 260, QMargins(0, 2, 8, 2));
  scenarios->setPlaceholderText(QStringLiteral("Test Scenarios"));
  scenarios->hide();
  Grid(quarterly, "MCIT_CBF_QuarterlyUpdatesGrid");
  // Accounting adjustments take the rest of the right column, 12 pixels under the 250-pixel
  // quarterly panel.
  GridPanel(bfRight, "MCIT_CBF_AccountingAdjsPanel", alClient, QStringLiteral("Accounting Adjustments"),
            "MCIT_CBF_AccountingAdjsGrid", QMargins(0, 12, 0, 0));

  // Individual figures.
  QWidget *individual = Card(MCIT_CardPanel, "MCIT_CardIndividualFigures");
  TitleStrip(individual, QStringLiteral("Individual Figures"), "MCIT_CIF_IFGuidance", "MCIT_CIF_IFHelp");
  QWidget *cifLeft = Panel(individual, "MCIT_CIF_PanelLeft", alLeft, 260, 10, true);
  QWidget *cifRight = Panel(individual, "MCIT_CIF_PanelRight", alRight, 260, 10, true);
  // Three framed columns as on the overview: 260 pixels left and right, with the middle filling
  // between them with 12-pixel gaps.
  QWidget *cifMiddle = Panel(individual, "MCIT_CIF_PanelMiddle", alClient, 10, 10, true, QMargins(12, 0, 12, 0));
  // The status rows sit two to a panel in proportional columns; a slightly smaller caption keeps
  // the longest ones ("Insurance Policies...", "Seafarers' Earnings...") whole at the smallest window.
  auto statusRow = [](QWidget *AParent, const char *AImage, const char *ACaption) {
    // Each status row is 24 pixels: a 16-pixel image with 4-pixel margins above and below (4 + 16
    // + 4), then the caption filling the row at 12 pixels.
    QWidget *row = Panel(AParent, nullptr, alTop, 10, 24);
    Image(row, AImage, QStringLiteral("Unused_Gray"), alLeft, 16, 16, QMargins(0, 4, 4, 4));
    Label(row, nullptr, QString::fromUtf8(ACaption), alClient, 24, QMargins(), 12);
  };
  Label(cifLeft, nullptr, QStringLiteral("Income"), alTop, 26, QMargins(), 14, true);
  // At 100 pixels tall, the panel holds four 24-pixel rows (96) in each of its two sub-columns;
  // the left sub-column is 100 wide and the right takes the rest.
  QWidget *income = Panel(cifLeft, "MCIT_CIF_IncomePanel", alTop, 10, 100);
  QWidget *incomeLeft = Panel(income, "MCIT_CIF_IncomePanelLeft", alLeft, 100, 10);
  QWidget *incomeRight = Panel(income, "MCIT_CIF_IncomePanelRight", alClient, 10, 10);
  statusRow(incomeLeft, "MCIT_CIF_Income_DividendsImage", "Dividends");
  statusRow(incomeLeft, "MCIT_CIF_Income_ForeignImage", "Foreign...");
  statusRow(incomeLeft, "MCIT_CIF_Income_OtherImage", "Other...");
  statusRow(incomeLeft, "MCIT_CIF_Income_SavingsImage", "Savings");
  statusRow(incomeRight, "MCIT_CIF_Income_EmploymentImage", "Employment");
  statusRow(incomeRight, "MCIT_CIF_Income_InsuranceImage", "Insurance Policies...");
  statusRow(incomeRight, "MCIT_CIF_Income_PensionsImage", "Pensions");
  statusRow(incomeRight, "MCIT_CIF_Income_BenefitsImage", "State Benefits");
  Label(cifLeft, nullptr, QStringLiteral("Charges"), alTop, 26, QMargins(0, 12, 0, 0), 14, true);
  // The charges rows go straight into the column rather than into a split panel, so they run one
  // per line at full width.
  statusRow(cifLeft, "MCIT_CIF_Charges_HICBImage", "High Income Child Benefit...");
  statusRow(cifLeft, "MCIT_CIF_Charges_PensionsImage", "Pensions...");
  Label(cifMiddle, nullptr, QStringLiteral("Tax Reliefs"), alTop, 26, QMargins(), 14, true);
  // Split like the income panel, with four rows on the left side and three on the right.
  QWidget *reliefs = Panel(cifMiddle, "MCIT_CIF_TaxReliefsPanel", alTop, 10, 100);
  QWidget *reliefsLeft = Panel(reliefs, "MCIT_CIF_TaxReliefsPanelLeft", alLeft, 100, 10);
  QWidget *reliefsRight = Panel(reliefs, "MCIT_CIF_TaxReliefsPanelRight", alClient, 10, 10);
  statusRow(reliefsLeft, "MCIT_CIF_TaxReliefs_CharityImage", "Charitable Giving...");
  statusRow(reliefsLeft, "MCIT_CIF_TaxReliefs_ForiegnImage", "Foreign...");
  statusRow(reliefsLeft, "MCIT_CIF_TaxReliefs_OtherImage", "Other...");
  statusRow(reliefsLeft, "MCIT_CIF_TaxReliefs_SeafarerImage", "Seafarers' Earnings...");
  statusRow(reliefsRight, "MCIT_CIF_TaxReliefs_ExpensesImage", "Expenses");
  statusRow(reliefsRight, "MCIT_CIF_TaxReliefs_InvestmentsImage", "Investments");
  statusRow(reliefsRight, "MCIT_CIF_TaxReliefs_PensionsImage", "Pensions");
  // The right column holds only these six bold headings, 26 pixels each.
  for (const char *caption : {"Capital Gains", "Disclosures", "CIS", "Coding Out", "Marriage Allowance", "Tailoring"})
    Label(cifRight, nullptr, QString::fromLatin1(caption), alTop, 26, QMargins(), 14, true);

  // Calculation.
  QWidget *calculation = Card(MCIT_CardPanel, "MCIT_CardCalculation");
  TitleStrip(calculation, QStringLiteral("Calculation"), "MCIT_CC_CalculationGuidance", "MCIT_CC_CalculationHelp");
  QWidget *ccTop = Panel(calculation, "MCIT_CC_PanelTop", alTop, 10, 220, true);
  // The 28-pixel head row holds History at the left, Disclaimer at the right, and the check box
  // after History with a 16-pixel gap; the check box's width comes from its text.
  QWidget *historyHead = Panel(ccTop, nullptr, alTop, 10, 28);
  Label(historyHead, nullptr, QStringLiteral("History"), alLeft, 28, QMargins(), 14, true);
  Label(historyHead, nullptr, QStringLiteral("Disclaimer"), alRight, 28);
  auto *showErrors = new QCheckBox(QStringLiteral(" Show error and rejected calculations "), historyHead);
  showErrors->setObjectName(QStringLiteral("MCIT_CC_ShowErrors"));
  showErrors->resize(showErrors->sizeHint().width(), 28);
  SetAlign(showErrors, alLeft, QMargins(16, 0, 0, 0));
  Grid(ccTop, "MCIT_CC_HistoryGrid");
  // The lower part fills the card below the 220-pixel history panel with a 12-pixel gap. It has a
  // 40-pixel final declaration panel across the top, then HMRC Assist at 300 pixels on the left
  // and HMRC Messages in the rest.
  QWidget *ccBottom = Panel(calculation, "MCIT_CC_PanelBottom", alClient, 10, 10, false, QMargins(0, 12, 0, 0));
  QWidget *finalDeclaration = Panel(ccBottom, "MCIT_CC_FinalDeclarationPanel", alTop, 10, 40, true);
  Label(finalDeclaration, nullptr, QStringLiteral("Make Final Declaration"), alTop, 24, QMargins(), 14, true);
  QWidget *assist = Panel(ccBottom, "MCIT_CC_HMRCAssistPanel", alLeft, 300, 10, true, QMargins(0, 12, 0, 0));
  Label(assist, nullptr, QStringLiteral("HMRC Assist"), alTop, 24, QMargins(), 14, true);
  Text(assist, QStringLiteral("Showing for the latest valid calculation"), 22);
  QWidget *notices = Panel(ccBottom, "MCIT_CC_HMRCNoticesPanel", alClient, 10, 10, true, QMargins(12, 12, 0, 0));
  Label(notices, nullptr, QStringLiteral("HMRC Messages"), alTop, 24, QMargins(), 14, true);
  Text(notices, QStringLiteral("Showing for the latest valid calculation"), 22);

  // Account information.
  QWidget *ai = Card(MCIT_CardPanel, "MCIT_Card_AI");
  TitleStrip(ai, QStringLiteral("Account Information"), "MCIT_AI_AIGuidance", "MCIT_AI_AIHelp");

  // Taxpayers.
  ListCard(MCIT_CardPanel, "MCIT_CardTaxPayers", QStringLiteral("Taxpayers"), "MCIT_CTP_TaxPayersGuidance",
           "MCIT_CTP_TaxPayersHelp", "MCIT_CTP_TaxPayersAdd", "MCIT_CTP_TaxPayersGrid");
}

// Builds the VAT page: a framed header of business and period controls over a nested stack,
// MCVAT_CardPanel. The stack holds the overview 0, Obligations 1, Account Information 2,
// Liabilities and Payments 3, Penalties 4 and Businesses 5.
void TMainForm::BuildVATCard() {
  QWidget *card = Card(MainCardPanel, "MainCardVAT");

  QWidget *top = Panel(card, "MCVAT_PanelTop", alTop, 10, 122, true, QMargins(0, 0, 0, 12));
  Label(top, nullptr, QStringLiteral("VAT Information"), alTop, 24, QMargins(), 14, true);
  // The business column is 340 pixels wide; the period column fills the rest after a 24-pixel gap.
  QWidget *business = Panel(top, "MCVAT_BusinessPanel", alLeft, 340, 10);
  Link(business, "MCVAT_Business", QStringLiteral("Business"), alTop, 20);
  MCVAT_BusinessCombo = Combo(business, "MCVAT_BusinessCombo", alTop, 10, QMargins(0, 2, 0, 2));
  QWidget *vrnRow = Panel(business, nullptr, alTop, 10, 20);
  Label(vrnRow, "MCVAT_BusinessVrnLabel", QStringLiteral("VAT registration number: "), alLeft, 20);
  Label(vrnRow, "MCVAT_BusinessVrn", QString(), alClient, 20);

  QWidget *period = Panel(top, "MCVAT_PeriodPanel", alClient, 10, 10, false, QMargins(24, 0, 0, 0));
  Label(period, "MCVAT_PeriodYearTo", QStringLiteral("Show VAT information for the year to:"), alTop, 20);
  QWidget *dateRow = Panel(period, nullptr, alTop, 10, 26, false, QMargins(0, 2, 0, 2));
  // The year-end date is shown as day/month/year with a calendar drop-down, 130 pixels wide and 26
  // tall, the height of its row.
  MCVAT_PeriodYearToDate = new TDateEdit(dateRow);
  MCVAT_PeriodYearToDate->setObjectName(QStringLiteral("MCVAT_PeriodYearToDate"));
  MCVAT_PeriodYearToDate->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
  MCVAT_PeriodYearToDate->setCalendarPopup(true);
  MCVAT_PeriodYearToDate->resize(130, 26);
  SetAlign(MCVAT_PeriodYearToDate, alLeft);
  // A 22-pixel image with 2-pixel margins above and below fits the 26-pixel date row; the
  // pointing-hand cursor marks it as clickable.
  TClickImage *reset = Image(dateRow, "MCVAT_PeriodYearToReset", QStringLiteral("Reset_Green"), alLeft, 22, 22,
                             QMargins(8, 2, 0, 2));
  reset->setCursor(Qt::PointingHandCursor);
  Label(period, "MCVAT_PeriodNextDue", QString(), alTop, 20);

  MCVAT_CardPanel = new QStackedWidget(card);
  MCVAT_CardPanel->setObjectName(QStringLiteral("MCVAT_CardPanel"));
  SetAlign(MCVAT_CardPanel, alClient);

  // Section overview.
  QWidget *overview = Card(MCVAT_CardPanel, "MCVAT_CardVAT");
  QWidget *ovTop = Panel(overview, "MCVAT_CardVATPanelTop", alTop, 10, 150, false, QMargins(0, 0, 0, 12));
  // With no link name and an empty explanation, the panel has only its plain heading, and the two
  // links added below become its body.
  LinkPanel(ovTop, "MCVAT_QuickActionsPanel", alRight, 310, 10, QStringLiteral("Update_Green"), nullptr,
            QStringLiteral("Quick Actions"), QString(), QMargins(12, 0, 0, 0));
  // LinkPanel's return value is not kept, so the panel is looked up by the name it was just given.
  // findChild searches all of ovTop's descendants, so another widget with that name under ovTop
  // could be returned instead.
  QWidget *quick = ovTop->findChild<QWidget *>(QStringLiteral("MCVAT_QuickActionsPanel"));
  // Both links take ListLink's default indent of 32, under the caption.
  ListLink(quick, "MCVAT_QuickActionsAddBusiness", QStringLiteral("Add a business"));
  ListLink(quick, "MCVAT_QuickActionsLearn", QStringLiteral("Learn how to submit a VAT return"));
  LinkPanel(ovTop, "MCVAT_BusinessesPanel", alClient, 10, 10, QStringLiteral("Businesses_Green"), "MCVAT_Businesses",
            QStringLiteral("Businesses"),
            QStringLiteral("View, add, amend and delete businesses, and grant authority for Vornalk to have access "
                           "to HMRC VAT information for a business. "));
  QWidget *ovBottom = Panel(overview, "MCVAT_CardVATPanelBottom", alClient, 10, 10);
  // The lower row holds three 260-pixel panels: Obligations and Account Information aligned left,
  // the second with a 12-pixel gap, and Service Availability aligned right.
  LinkPanel(ovBottom, "MCVAT_ObligationsPanel", alLeft, 260, 10, QStringLiteral("Obligations_Green"),
            "MCVAT_Obligations", QStringLiteral("Obligations"),
            QStringLiteral("View open and fulfilled VAT obligations, submit VAT returns and view submission receipts "
                           "for the selected business."));
  LinkPanel(ovBottom, "MCVAT_ServiceAvailabilityPanel", alRight, 260, 10,
            QStringLiteral("Service_Availability_Green"), "MCVAT_ServiceAvailability",
            QStringLiteral("Service Availability..."),
            QStringLiteral("Check the availability and any issues affecting the HMRC Making Tax Digital for VAT "
                           "service."));
  LinkPanel(ovBottom, "MCVAT_AccountInformationPanel", alLeft, 260, 10, QStringLiteral("Account_Information_Green"),
            "MCVAT_AccountInformation", QStringLiteral("Account Information"),
            QStringLiteral("View VAT liabilities, payments  and penalties for the selected business."),
            QMargins(12, 0, 0, 0));

  // Obligations.
  QWidget *obligations = Card(MCVAT_CardPanel, "MCVAT_CardObligations");
  TitleStrip(obligations, QStringLiteral("Obligations"), "MCVAT_CO_ObligationsGuidance", "MCVAT_CO_ObligationsHelp");
  GridPanel(obligations, "MCVAT_CO_OpenPanel", alTop, QStringLiteral("Open"), "MCVAT_CO_OpenGrid");
  GridPanel(obligations, "MCVAT_CO_FulfilledPanel", alClient, QStringLiteral("Fulfilled"), "MCVAT_CO_FulfilledGrid",
            QMargins(0, 12, 0, 0));

  // Account information.
  QWidget *ai = Card(MCVAT_CardPanel, "MCVAT_Card_AI");
  TitleStrip(ai, QStringLiteral("Account Information"), "MCVAT_AI_AIGuidance", "MCVAT_AI_AIHelp");
  // A 120-pixel row with two 300-pixel linked panels side by side, the second 12 pixels after the
  // first.
  QWidget *aiRow = Panel(ai, nullptr, alTop, 10, 120);
  LinkPanel(aiRow, "MCVAT_AI_AILPPanel", alLeft, 300, 10, QStringLiteral("Account_Information_Green"),
            "MCVAT_AI_AILP", QStringLiteral("Liabilities and Payments"),
            QStringLiteral("View payments and liabilities for the selected business."));
  LinkPanel(aiRow, "MCVAT_AI_AIPPanel", alLeft, 300, 10, QStringLiteral("Account_Information_Green"), "MCVAT_AI_AIP",
            QStringLiteral("Penalties"),
            QStringLiteral("View late submission and late payment penalties for the selected business."),
            QMargins(12, 0, 0, 0));

  // Liabilities and payments.
  QWidget *ailp = Card(MCVAT_CardPanel, "MCVAT_Card_AILP");
  // The back link, MCVAT_AILP_AILP_Left, carries the text Account Information, the page this one
  // is reached from.
  BackLinkTitleStrip(ailp, "MCVAT_AILP_AILP_Left", QStringLiteral("Account Information"),
                     QStringLiteral("Liabilities and Payments"), "MCVAT_AILP_AILPGuidance", "MCVAT_AILP_AILPHelp");
  GridPanel(ailp, "MCVAT_AILP_LiabilitiesPanel", alTop, QStringLiteral("Liabilities"), "MCVAT_AILP_LiabilitiesGrid");
  GridPanel(ailp, "MCVAT_AILP_PaymentsPanel", alClient, QStringLiteral("Payments"), "MCVAT_AILP_PaymentsGrid",
            QMargins(0, 12, 0, 0));

  // Penalties.
  QWidget *aip = Card(MCVAT_CardPanel, "MCVAT_Card_AIP");
  BackLinkTitleStrip(aip, "MCVAT_AIP_AIP_Left", QStringLiteral("Account Information"), QStringLiteral("Penalties"),
                     "MCVAT_AIP_AIPGuidance", "MCVAT_AIP_AIPHelp");
  QWidget *summary = Panel(aip, "MCVAT_AIP_AIP_PSPanel", alTop, 10, 86, true);
  Label(summary, nullptr, QStringLiteral("Penalty Summary"), alTop, 22, QMargins(), 14, true);
  // The left half is 330 pixels, and the right half starts 24 pixels after it. Right-hand captions
  // get 210 pixels instead of the default 190 for their longer texts.
  QWidget *summaryLeft = Panel(summary, nullptr, alLeft, 330, 10);
  QWidget *summaryRight = Panel(summary, nullptr, alClient, 10, 10, false, QMargins(24, 0, 0, 0));
  ValueRow(summaryLeft, QStringLiteral("Late submission total:"), "MCVAT_AIP_AIP_PS_LSTValue", QStringLiteral("0"));
  ValueRow(summaryLeft, QStringLiteral("Penalised principal total:"), "MCVAT_AIP_AIP_PS_PPTValue",
           QStringLiteral("0"));
  ValueRow(summaryRight, QStringLiteral("Late payment posted total:"), "MCVAT_AIP_AIP_PS_LPPTValue",
           QStringLiteral("0"), 210);
  ValueRow(summaryRight, QStringLiteral("Late payment estimate total:"), "MCVAT_AIP_AIP_PS_LPETValue",
           QStringLiteral("0"), 210);
  QWidget *lsp = GridPanel(aip, "MCVAT_AIP_AIP_LSPPanel", alTop, QStringLiteral("Late Submission Penalties"),
                           "MCVAT_AIP_AIP_LSPGrid", QMargins(0, 12, 0, 0));
  // An information label is added to the late submission panel after its grid; it is 20 pixels
  // tall and empty at first.
  Label(lsp, "MCVAT_AIP_AIP_LSPInformation", QString(), alTop, 20);
  GridPanel(aip, "MCVAT_AIP_AIP_LPPPanel", alClient, QStringLiteral("Late Payment Penalties"), "MCVAT_AIP_AIP_LPPGrid",
            QMargins(0, 12, 0, 0));

  // Businesses.
  ListCard(MCVAT_CardPanel, "MCVAT_CardBusinesses", QStringLiteral("Businesses"), "MCVAT_CB_BusinessesGuidance",
           "MCVAT_CB_BusinessesHelp", "MCVAT_CB_BusinessesAdd", "MCVAT_CB_BusinessesGrid");
}

// Adds two cards to the main stack, the Options overview and then the Agents list, so the Agents
// page takes the index right after Options.
void TMainForm::BuildOptionsCards() {
  QWidget *card = Card(MainCardPanel, "MainCardOptions");
  QWidget *left = Panel(card, "MCO_PanelLeft", alLeft, 260, 10);
  QWidget *right = Panel(card, "MCO_PanelRight", alRight, 260, 10);
  // Same three-column split as the Income Tax overview.
  QWidget *middle = Panel(card, "MCO_PanelMiddle", alClient, 10, 10, false, QMargins(12, 0, 12, 0));
  struct TOption {
    QWidget *Column;
    const char *Panel, *Link, *Icon, *Caption, *Text;
  };
  const TOption optionPanels[] = {
      {left, "MCO_AgentsPanel", "MCO_Agents", "Agents_Green", "Agents",
       "View, add, amend and delete agents, and grant authority for Vornalk to have access to HMRC income tax and "
       "VAT information."},
      {left, "MCO_BackupPanel", "MCO_Backup", "Backup_Green", "Backup...", "Backup and restore data used by Vornalk."},
      {middle, "MCO_ProxyPanel", "MCO_Proxy", "Proxy_Green", "Proxy...",
       "Specify and view proxy settings so Vornalk can communicate with the HMRC and Vornalk servers."},
      {middle, "MCO_PreferencesPanel", "MCO_Preferences", "Preferences_Green", "Preferences...",
       "Specify and view Vornalk preferences."},
      {right, "MCO_DataFolderPanel", "MCO_DataFolder", "Data_Folder_Green", "Data Folder...",
       "Specify and view the location of the folder where data used by Vornalk is stored."},
      {right, "MCO_UpdatePanel", "MCO_Update", "Update_Green", "Update...",
       "Check and perform Vornalk updates so you benefit from the latest fixes and features."},
  };
  // Six panels, two to a column in table order, each 130 pixels tall with 12 below; every string
  // here is ASCII and read with fromLatin1.
  for (const TOption &o : optionPanels)
    LinkPanel(o.Column, o.Panel, alTop, 10, 130, QString::fromLatin1(o.Icon), o.Link, QString::fromLatin1(o.Caption),
              QString::fromLatin1(o.Text), QMargins(0, 0, 0, 12));

  // The Agents list is a card of MainCardPanel itself, not of a nested stack, at index 4.
  ListCard(MainCardPanel, "MainCardOptionsAgents", QStringLiteral("Agents"), "MCO_CA_AgentsGuidance",
           "MCO_CA_AgentsHelp", "MCO_CA_AgentsAdd", "MCO_CA_AgentsGrid");
}

// Builds the Support page: three linked panels across a 140-pixel top strip, then a panel of HMRC
// links filling the rest.
void TMainForm::BuildSupportCard() {
  QWidget *card = Card(MainCardPanel, "MainCardSupport");
  QWidget *top = Panel(card, "MCS_PanelTop", alTop, 10, 140, false, QMargins(0, 0, 0, 12));
  LinkPanel(top, "MCS_HelpPanel", alLeft, 260, 10, QStringLiteral("Help_Green"), "MCS_Help", QStringLiteral("Help..."),
            QStringLiteral("Learn about all the functionality and features of Vornalk."));
  LinkPanel(top, "MCS_KBasePanel", alRight, 260, 10, QStringLiteral("Knowledge_Base_Green"), "MCS_KBase",
            QStringLiteral("Knowledge Base..."),
            QStringLiteral("Discover answers to common questions about Vornalk."));
  // Guides fills the space between Help on the left and Knowledge Base on the right, with 12-pixel
  // gaps to both.
  LinkPanel(top, "MCS_GuidesPanel", alClient, 10, 10, QStringLiteral("Guides_Green"), "MCS_Guides",
            QStringLiteral("Guides..."),
            QStringLiteral("Learn about how to submit income tax returns and VAT returns using simple step-by-step "
                           "instructions."),
            QMargins(12, 0, 12, 0));

  // A null link name gives this panel a plain heading.
  QWidget *sandg = LinkPanel(card, "MCS_SAndGPanel", alClient, 10, 10, QStringLiteral("Guidance_Green"), nullptr,
                             QStringLiteral("HMRC Services and Guidance"),
                             QStringLiteral("Use the following links to gain access to HMRC services and guidance:"));
  // findChildren walks the panel's descendants depth first in creation order, so the last QLabel
  // is the explanation paragraph, created after the heading's row. This shrinks it from 86 to 26
  // pixels tall. It runs before the links panel exists, so none of the links can be that last
  // match.
  sandg->findChildren<QLabel *>().last()->resize(10, 26);
  // The links sit 32 pixels in, under the caption, in two columns: 300 pixels for income tax on
  // the left and the rest for VAT, with the links themselves at indent 0.
  QWidget *links = Panel(sandg, "MCS_SAndGLinksPanel", alClient, 10, 10, false, QMargins(32, 4, 0, 0));
  QWidget *linksLeft = Panel(links, "MCS_SAndGLinksPanelLeft", alLeft, 300, 10);
  QWidget *linksRight = Panel(links, "MCS_SAndGLinksPanelRight", alClient, 10, 10);
  ListLink(linksLeft, "MCS_SAndG_MTDITInfo", QStringLiteral("Making Tax Digital for Income Tax information..."), 0);
  ListLink(linksLeft, "MCS_SAndG_MTDITSignUp", QStringLiteral("Sign up for Making Tax Digital for Income Tax..."), 0);
  ListLink(linksLeft, "MCS_SAndG_MTDIT_ServiceAvailability", QStringLiteral("Income Tax service availability..."), 0);
  ListLink(linksLeft, "MCS_SAndG_MTDITEnquiries", QStringLiteral("Income Tax enquiries..."), 0);
  ListLink(linksLeft, "MCS_SAndG_MTDIT_MakePayment", QStringLiteral("Pay your Income Tax..."), 0);
  ListLink(linksLeft, "MCS_SAndG_HMRCSignIn", QStringLiteral("Sign-in to HMRC online services."), 0);
  ListLink(linksRight, "MCS_SAndG_MTDVAT_Info", QStringLiteral("Making Tax Digital for VAT information..."), 0);
  ListLink(linksRight, "MCS_SAndG_MTDVAT_ServiceAvailability", QStringLiteral("VAT service availability..."), 0);
  ListLink(linksRight, "MCS_SAndG_MTDVAT_CorrectErrors", QStringLiteral("Correct errors in your VAT return..."), 0);
  ListLink(linksRight, "MCS_SAndG_MTDVAT_Enquiries", QStringLiteral("VAT enquiries..."), 0);
  ListLink(linksRight, "MCS_SAndG_MTDVAT_MakePayment", QStringLiteral("Pay your VAT bill..."), 0);
}
