/*
 * Shows a form file as text beside an outline of its objects, and lets the user clear objects,
 * replace their class, check the form and save it. Signals and keys wired in Connect and
 * CreateShortcuts reach slots, which run work that may fail inside Handle and change the document.
 * The document reports back through DocumentReset, TextReplaced, LinesChanged and
 * DocumentStateChanged, and these bring the views up to date. The unit, the related forms and the
 * warnings keep steps beside the document's, matched by StepsInEffect, so an edit, undo or redo
 * has to move them together. Lines are counted from 0 here and from 1 in the outline and on
 * screen.
 */
#include "Unit1.h"

#include "FinishedSaveNotes.h"

#include "BlockScan.h"
#include "CheckMessages.h"
#include "Desktop.h"
#include "DisplayText.h"
#include "ElidedLabel.h"
#include "FamilyMessages.h"
#include "FileDiskTools.h"
#include "FormCheck.h"
#include "FormCodePage.h"
#include "LineBreakChoice.h"
#include "ReplaceClassDialog.h"
#include "ComponentMap.h"
#include "UnitClassReplacement.h"
#include "UnitFile.h"
#include "FormMessages.h"
#include "FormUnitSave.h"
#include "GitAttributes.h"
#include "Marking.h"
#include "OutlineModel.h"
#include "OutlineView.h"
#include "SafeSave.h"
#include "SaveMessages.h"
#include "Settings.h"
#include "StrTools.h"
#include "OutlineFilter.h"
#include "TextSearch.h"
#include "TextView.h"
#include "UnitMessages.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QToolButton>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QLabel>
#include <QSaveFile>
#include <QSplitter>
#include <QTimer>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QKeySequence>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QShortcut>
#include <QStatusBar>
#include <QUrl>
#include <QCloseEvent>
#include <QFileInfo>
#include <QListWidget>
#include <QDir>
#include <QFile>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QVBoxLayout>

#include <QProgressDialog>
#include <QScopedValueRollback>

#include <algorithm>
#include <chrono>
#include <exception>
#include <future>
#include <map>
#include <new>
#include <stdexcept>

TForm1* Form1 = nullptr;

namespace {

// Held as plain bytes and read with QString::fromUtf8 in ReportSaved, so the compiler has to keep
// this literal in UTF-8.
const char* const SavedMessage = "保存完毕!";

// The size is in pixels, so it does not grow with the screen's DPI. The style hint asks Qt for
// another fixed-pitch font where Courier New is not installed; without it the columns of the form
// text could lose their alignment.
QFont CourierNew()
{
    QFont font(QStringLiteral("Courier New"));
    font.setPixelSize(13);
    font.setStyleHint(QFont::Monospace);
    return font;
}

// The parent owns the button. The geometry is used as given, which works because the buttons'
// panel has no layout that would move them.
QPushButton* MakeButton(const QString& name, const QString& caption, QRect geometry, QWidget* parent)
{
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(name);
    button->setGeometry(geometry);
    return button;
}

QFrame* MakePanel(const QString& name, QWidget* parent)
{
    auto* panel = new QFrame(parent);
    panel->setObjectName(name);
    panel->setFrameShape(QFrame::StyledPanel);
    panel->setFrameShadow(QFrame::Raised);
    return panel;
}

// The panes' sizes before the user drags a splitter.
constexpr int OutlineWidth = 409;
constexpr int WarningsHeight = 96;
// The names under which the pane sizes are stored. LayOut and ShowWarnings load by them and the
// splitter handlers in Connect save by them, so both sides have to use the same constant.
const QString OutlinePane = QStringLiteral("outlineWidth");
const QString WarningsPane = QStringLiteral("warningsHeight");

// The warnings list shows this many rows; the rest are copied or saved.
constexpr std::size_t ShownWarnings = 1000;

// A file name as given, made whole: a relative one is taken from the
// folder the program runs in, now, so that every later save goes to the
// very file opened.
std::string AbsoluteName(const std::string& fileName)
{
    // An empty name is returned as it is; made whole, it would turn into the name of the current
    // folder.
    if (fileName.empty() || QDir::isAbsolutePath(QFile::decodeName(QByteArray::fromStdString(fileName))))
        return fileName;
    // Run in /home/u/forms, "Main.dfm" becomes "/home/u/forms/Main.dfm". The folder is put into
    // the file system's encoding and the name's own bytes are appended untouched, so a name that
    // does not decode cleanly still reaches the same file.
    return QFile::encodeName(QDir::currentPath()).toStdString() + '/' + fileName;
}

QString FileNameOnly(const std::string& fileName)
{
    return QFileInfo(QFile::decodeName(QByteArray::fromStdString(fileName))).fileName();
}

// The backup the last save made: the one backup, or the numbered one with
// the highest number.
std::string LatestBackup(const std::string& fileName, BackupStyle style)
{
    if (style == BackupStyle::Simple)
        return BackupName(fileName);
    // Numbered backups are searched for in the folder of the simple backup, and their names are
    // that backup's name with a number between ".~" and "~" after it.
    const QFileInfo file(QFile::decodeName(QByteArray::fromStdString(BackupName(fileName))));
    const QString prefix = file.fileName() + QStringLiteral(".~");
    unsigned long highest = 0;
    for (const QString& name : file.dir().entryList({prefix + QStringLiteral("*~")}, QDir::Files | QDir::Hidden)) {
        bool number = false;
        // Cuts the number out from between the prefix and the last tilde. For a base name B,
        // "B.~12~" is 6 characters long and the prefix 3, so 6 - 3 - 1 = 2 characters are taken:
        // "12". A name with something else there fails the conversion and is passed over. The
        // numbers are compared as numbers, so 10 counts as later than 9.
        const unsigned long n = name.mid(prefix.size(), name.size() - prefix.size() - 1).toULong(&number);
        if (number)
            highest = std::max(highest, n);
    }
    return NumberedBackupName(fileName, highest);
}

// Colouring a line selects it, and a selection scrolls into view: the view
// is put back afterwards, to move only as the command places it.
class ViewKept {
public:
    explicit ViewKept(TextView& view)
        : view_(view), top_(view.verticalScrollBar()->value()), left_(view.horizontalScrollBar()->value())
    {
    }
    // Runs when the scope ends, after the colouring in it. A command that wants to move the view
    // must do so after that scope is closed, as MarkChosen does, or its scrolling is undone here.
    ~ViewKept()
    {
        view_.verticalScrollBar()->setValue(top_);
        view_.horizontalScrollBar()->setValue(left_);
    }
    // A copy would put the view back a second time, at a moment nobody chose, so copying is ruled
    // out.
    ViewKept(const ViewKept&) = delete;
    ViewKept& operator=(const ViewKept&) = delete;

private:
    // Only a reference: the view has to outlive this object, which is meant to live on the stack
    // for one colouring.
    TextView& view_;
    int top_;
    int left_;
};

// The class the form's class inherits from, as its unit declares it; empty
// without a unit that does.
QString AncestorClassOf(const FormDocument& form, const UnitSteps& unit)
{
    // Entry 0 is the form's root object. The size is tested first because a document without
    // objects has no entry to ask for its class.
    if (!unit.Found() || form.Outline().size() == 0)
        return QString();
    return DecodeText(ParentClassInUnit(unit.FileName(), std::string(form.Outline().Class(0))));
}

// "1 error", "2 errors".
QString Counted(std::size_t count, const char* noun)
{
    // Adds a plain "s" for any count but 1, so 0 gives "0 errors". Only nouns that form their
    // plural that way can be passed.
    return QStringLiteral("%1 %2%3").arg(count).arg(QLatin1String(noun)).arg(count == 1 ? QString() : QStringLiteral("s"));
}

// Whether removing these objects may reach another form: every object but
// a form's root may live on in the forms that inherit or embed it.
bool MayReachFamily(const MemoryOutline& outline, const std::vector<std::size_t>& headers)
{
    return std::any_of(headers.begin(), headers.end(), [&](std::size_t header) {
        const Outline::Entry entry = outline.EntryAtLine(header + 1);
        return entry != Outline::NoEntry && outline.Parent(entry) != Outline::NoEntry;
    });
}

} // namespace

// Without a desktop to use, the window makes a QtDesktop of its own. Dialogs, questions and
// messages go through that object, so a caller can pass another one to answer them differently.
TForm1::TForm1(std::shared_ptr<Desktop> desktop_, QWidget* parent)
    : QWidget(parent), desktop(desktop_ ? std::move(desktop_) : std::make_shared<QtDesktop>())
{
    setObjectName(QStringLiteral("Form1"));
    // Gathering from now on, should no one have started it before.
    FinishedSaveNotes::Get();
    // Set before the components are made: CreateComponents measures the check boxes with sizeHint,
    // and they take their font from this window.
    setFont(CourierNew());
    setBackgroundRole(QPalette::Button);
    setAutoFillBackground(true);
    // The order of these four calls matters. LayOut, Connect and CreateShortcuts use the widgets
    // made here, and Connect also needs the selection model that Tree1 gets together with its
    // model.
    CreateComponents();
    LayOut();
    Connect();
    CreateShortcuts();
    setAcceptDrops(true);
    // Comes after LayOut, which sets a default size and place, so that a stored geometry wins over
    // them. On a first run nothing is stored and the defaults stay.
    if (const QByteArray geometry = LoadWindowGeometry(); !geometry.isEmpty())
        restoreGeometry(geometry);
    document.AddObserver(this);
    // Called by hand once, since no change of the document has been reported yet: it gives the
    // views, the labels, the buttons and the title their first state.
    DocumentReset();
}

// The child widgets are deleted by QWidget's own destructor, after the members of this class are
// gone. The text view and the outline model hold pointers into the document, so they are made to
// let go here, while the document still exists.
TForm1::~TForm1()
{
    document.RemoveObserver(this);
    Rich1->ShowLines(nullptr);
    outline->Show(nullptr);
}

// Makes the widgets, gives each its stored setting and leaves arranging them to LayOut. Every
// widget and menu has a Qt parent that deletes it, so none is deleted by hand.
void TForm1::CreateComponents()
{
    Panel1 = MakePanel(QStringLiteral("Panel1"), this);
    Panel2 = MakePanel(QStringLiteral("Panel2"), this);
    Panel3 = MakePanel(QStringLiteral("Panel3"), this);

    edFilter = new QLineEdit(Panel1);
    edFilter->setObjectName(QStringLiteral("edFilter"));
    edFilter->setPlaceholderText(QStringLiteral("Find in the outline"));
    edFilter->setClearButtonEnabled(true);
    Tree1 = new OutlineView(Panel1);
    Tree1->setObjectName(QStringLiteral("Tree1"));
    Tree1->setSelectionMode(QAbstractItemView::ExtendedSelection);
    Tree1->setContextMenuPolicy(Qt::CustomContextMenu);
    outlineMenu = new QMenu(this);
    outlineMenu->setObjectName(QStringLiteral("outlineMenu"));
    // Has no caption yet: Tree1ContextMenu writes the class of the clicked entry into it, and the
    // class's bytes into its data, each time the menu opens.
    actSelectClass = outlineMenu->addAction(QString());
    actSelectClass->setObjectName(QStringLiteral("actSelectClass"));
    actSelectChildren = outlineMenu->addAction(QStringLiteral("Select children"));
    actSelectChildren->setObjectName(QStringLiteral("actSelectChildren"));
    outlineMenu->addSeparator();
    actReplaceClass = outlineMenu->addAction(QStringLiteral("Replace class…"));
    actReplaceClass->setObjectName(QStringLiteral("actReplaceClass"));
    outline = new OutlineModel(this);
    // Setting the model also creates the view's selection model, to which Connect attaches its
    // slots. Setting another model later would replace the selection model and leave those
    // connections behind on the old one.
    Tree1->setModel(outline);
    Tree1->header()->setStretchLastSection(false);
    Tree1->header()->setSectionResizeMode(QHeaderView::ResizeToContents);

    Rich1 = new TextView(Panel3);
    Rich1->setObjectName(QStringLiteral("Rich1"));
    Rich1->setFont(CourierNew());
    lstWarnings = new QListWidget(Panel3);
    lstWarnings->setObjectName(QStringLiteral("lstWarnings"));
    // Lets Qt measure one row instead of each, which counts with a list of a thousand rows. It
    // holds as long as each row is a single line of text.
    lstWarnings->setUniformItemSizes(true);
    lstWarnings->setContextMenuPolicy(Qt::CustomContextMenu);
    lstWarnings->hide();  // until a Clear It has something to say
    warningsMenu = new QMenu(this);
    warningsMenu->setObjectName(QStringLiteral("warningsMenu"));
    QAction* copyWarnings = warningsMenu->addAction(QStringLiteral("Copy all warnings"));
    copyWarnings->setObjectName(QStringLiteral("actCopyWarnings"));
    connect(copyWarnings, &QAction::triggered, this, &TForm1::CopyWarningsClick);
    QAction* saveWarnings = warningsMenu->addAction(QStringLiteral("Save all warnings as text…"));
    saveWarnings->setObjectName(QStringLiteral("actSaveWarnings"));
    connect(saveWarnings, &QAction::triggered, this, &TForm1::SaveWarningsClick);
    splText = new QSplitter(Qt::Vertical, Panel3);
    splText->setObjectName(QStringLiteral("splText"));
    // A pane cannot be dragged down to nothing, so neither the text nor the warnings vanish by a
    // slip of the mouse.
    splText->setChildrenCollapsible(false);
    splPanes = new QSplitter(Qt::Horizontal, this);
    splPanes->setObjectName(QStringLiteral("splPanes"));
    splPanes->setChildrenCollapsible(false);
    filterTimer = new QTimer(this);
    // One timeout for each start. edFilterChange starts the timer again with every key, so only
    // the last key of a burst leads to ApplyFilter.
    filterTimer->setSingleShot(true);

    // Open, Clear It and Save stand where the window first had them; the
    // controls added since fit in the room around them, in the form's font.
    btOpen = MakeButton(QStringLiteral("btOpen"), QStringLiteral("Open"), QRect(16, 8, 75, 25), Panel2);
    BitBtn1 = MakeButton(QStringLiteral("BitBtn1"), QStringLiteral("Clear It"), QRect(424, 8, 97, 25), Panel2);
    BitBtn2 = MakeButton(QStringLiteral("BitBtn2"), QStringLiteral("Save"), QRect(536, 8, 75, 25), Panel2);
    chkKeepPlace = new QCheckBox(QStringLiteral("Keep children in place"), Panel2);
    chkKeepPlace->setObjectName(QStringLiteral("chkKeepPlace"));
    chkKeepPlace->setGeometry(QRect(112, 8, chkKeepPlace->sizeHint().width(), 25));
    // The stored value is set before Connect attaches the toggled signal, so loading it does not
    // write it back to the settings.
    chkKeepPlace->setChecked(LoadKeepPlace());
    chkUpdateUnit = new QCheckBox(QStringLiteral("Update the unit"), Panel2);
    chkUpdateUnit->setObjectName(QStringLiteral("chkUpdateUnit"));
    // Places a control 12 pixels right of another. BitBtn2 starts at 536 and is 75 wide, so
    // chkUpdateUnit starts at 536 + 75 + 12 = 623. The other control needs its geometry first,
    // which fixes the order of these lines.
    const auto rightOf = [](const QWidget* control) { return control->x() + control->width() + 12; };
    chkUpdateUnit->setGeometry(QRect(rightOf(BitBtn2), 8, chkUpdateUnit->sizeHint().width(), 25));
    chkUpdateUnit->setChecked(LoadUpdateUnit());
    btCheck = MakeButton(QStringLiteral("btCheck"), QStringLiteral("Check"),
                         QRect(rightOf(chkUpdateUnit), 8, 75, 25), Panel2);
    btCheck->setToolTip(QStringLiteral("Check the form and its unit for what would stop the form from loading (F7)"));
    StatusBar1 = new QStatusBar(this);
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    StatusBar1->setSizeGripEnabled(false);
    // The desktop's own font: the fields need less room than in the text's.
    StatusBar1->setFont(QApplication::font());
    // The file name takes what room is left and gives way first; the facts
    // beside it are shown in full. A message (Say) has the whole bar for a
    // while.
    lblFile = new ElidedLabel(StatusBar1);
    lblFile->setObjectName(QStringLiteral("lblFile"));
    lblCounts = new QLabel(StatusBar1);
    lblCounts->setObjectName(QStringLiteral("lblCounts"));
    cbCodePage = new QComboBox(StatusBar1);
    cbCodePage->setObjectName(QStringLiteral("cbCodePage"));
    cbCodePage->setToolTip(QStringLiteral("The code page the text is read in"));
    // Takes the focus from a click but not from the Tab key, so the combo box stays out of the tab
    // order set in LayOut.
    cbCodePage->setFocusPolicy(Qt::ClickFocus);
    // Each item carries its encoding as data. cbCodePageChange and UpdateStatus go by that data
    // and not by the row, so the list can be put in another order without touching them.
    for (const CodePageInfo& codePage : CodePages())
        cbCodePage->addItem(QString::fromLatin1(codePage.label), static_cast<int>(codePage.encoding));
    cbCodePage->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    lblBinary = new QLabel(QStringLiteral("binary form"), StatusBar1);
    lblBinary->setObjectName(QStringLiteral("lblBinary"));
    lblBinary->setToolTip(QStringLiteral("A binary form file, shown as text"));
    // Beside "binary form", where the row of buttons has no room left.
    chkSaveAsText = new QCheckBox(QStringLiteral("Save as text"), StatusBar1);
    chkSaveAsText->setObjectName(QStringLiteral("chkSaveAsText"));
    chkSaveAsText->hide();  // only binary forms have the choice
    lblUnit = new QLabel(StatusBar1);
    lblUnit->setObjectName(QStringLiteral("lblUnit"));
    btSaveOptions = new QToolButton(StatusBar1);
    btSaveOptions->setObjectName(QStringLiteral("btSaveOptions"));
    btSaveOptions->setToolTip(QStringLiteral("How saving ends lines and keeps earlier versions"));
    btSaveOptions->setPopupMode(QToolButton::InstantPopup);
    btSaveOptions->setAutoRaise(true);
    auto* saveOptions = new QMenu(btSaveOptions);
    saveOptions->setObjectName(QStringLiteral("saveOptionsMenu"));
    // An action group is exclusive by default: checking one of the three line break choices
    // unchecks the one before.
    auto* lineBreaks = new QActionGroup(saveOptions);
    // Adds one line break choice and checks it if its value is the stored one. The values given
    // here have to be the ones SaveOptionsChange stores, or a choice would not be found again at
    // the next start.
    const auto addChoice = [&](const QString& text, const QString& name, const QString& value) {
        QAction* action = saveOptions->addAction(text);
        action->setObjectName(name);
        action->setData(value);
        action->setCheckable(true);
        action->setChecked(LoadLineBreaks() == value);
        lineBreaks->addAction(action);
        return action;
    };
    actLineBreaksEditorConfig = addChoice(QStringLiteral("Line breaks: as .editorconfig says, else CR LF"),
                                          QStringLiteral("actLineBreaksEditorConfig"), QString());
    actLineBreaksKeep = addChoice(QStringLiteral("Line breaks: keep the file's"), QStringLiteral("actLineBreaksKeep"),
                                  QStringLiteral("keep"));
    actLineBreaksCrLf = addChoice(QStringLiteral("Line breaks: CR LF"), QStringLiteral("actLineBreaksCrLf"),
                                  QStringLiteral("crlf"));
    // A stored value that matches none of the three choices would leave the group without a
    // checked action; the first choice then stands in.
    if (!lineBreaks->checkedAction())
        actLineBreaksEditorConfig->setChecked(true);
    saveOptions->addSeparator();
    // Not part of the group: it is switched on and off on its own, whatever the line break choice
    // is.
    actNumberedBackups = saveOptions->addAction(QStringLiteral("Keep every earlier version (numbered backups)"));
    actNumberedBackups->setObjectName(QStringLiteral("actNumberedBackups"));
    actNumberedBackups->setCheckable(true);
    actNumberedBackups->setChecked(LoadNumberedBackups());
    btSaveOptions->setMenu(saveOptions);
    // One slot serves all the actions of the menu, since it reads their checked states afresh. The
    // menu's triggered signal follows a user's pick and not setChecked, so the stored states set
    // above cause no saving.
    connect(saveOptions, &QMenu::triggered, this, &TForm1::SaveOptionsChange);
    StatusBar1->addWidget(lblFile, 1);
    // The fields are added in the order they are to stand, left to right. They have no stretch, so
    // the file name, added with a stretch of 1, takes the rest of the bar.
    for (QWidget* field : std::initializer_list<QWidget*>{lblCounts, cbCodePage, btSaveOptions, lblBinary, chkSaveAsText, lblUnit})
        StatusBar1->addWidget(field);
}

void TForm1::LayOut()
{
    // Panel2 is left out on purpose: its controls stand at fixed places, which a layout would
    // override.
    for (QFrame* pane : {Panel1, Panel3}) {
        auto* fill = new QVBoxLayout(pane);
        fill->setContentsMargins(0, 0, 0, 0);
        fill->setSpacing(0);
    }
    Panel1->layout()->addWidget(edFilter);
    Panel1->layout()->addWidget(Tree1);
    splText->addWidget(Rich1);
    splText->addWidget(lstWarnings);
    // When the window grows, the text takes the added height and the warnings list keeps its own.
    splText->setStretchFactor(0, 1);
    splText->setStretchFactor(1, 0);
    Panel3->layout()->addWidget(splText);
    // Room for the 25 pixel high buttons with 8 pixels above and below: 8 + 25 + 8 = 41. A control
    // placed lower in the panel would be cut off.
    Panel2->setFixedHeight(41);

    splPanes->addWidget(Panel1);
    splPanes->addWidget(Panel3);
    splPanes->setStretchFactor(0, 0);
    splPanes->setStretchFactor(1, 1);
    auto* window = new QVBoxLayout(this);
    window->setContentsMargins(0, 0, 0, 0);
    window->setSpacing(0);
    window->addWidget(splPanes, 1);
    window->addWidget(Panel2);
    window->addWidget(StatusBar1);

    // Each call puts its second widget right after its first, so the calls form a chain and have
    // to stay in this order. The tab key goes from the filter through the outline and the buttons
    // to the text.
    setTabOrder(edFilter, Tree1);
    setTabOrder(Tree1, btOpen);
    setTabOrder(btOpen, chkKeepPlace);
    setTabOrder(chkKeepPlace, BitBtn1);
    setTabOrder(BitBtn1, BitBtn2);
    setTabOrder(BitBtn2, chkUpdateUnit);
    setTabOrder(chkUpdateUnit, btCheck);
    setTabOrder(btCheck, chkSaveAsText);
    setTabOrder(chkSaveAsText, Rich1);

    // The size has to be set before the window is centred, since rect() is read for it: at 870 by
    // 640 its centre is (434, 319), which is taken from the centre of the screen to get the top
    // left corner.
    resize(870, 640);
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    const int outlineWidth = LoadPaneSize(OutlinePane, OutlineWidth);
    // With the default width the text gets 870 - 409 = 461 pixels. A stored width larger than the
    // window would give a negative rest, so the text pane is given at least 1 and the splitter
    // shares out the room.
    splPanes->setSizes({outlineWidth, std::max(1, width() - outlineWidth)});
}

// Joins the widgets' signals to the slots. It runs after CreateComponents has set the stored
// states, so that none of them is reported as a choice of the user.
void TForm1::Connect()
{
    connect(btOpen, &QPushButton::clicked, this, &TForm1::btOpenClick);
    // A plain click on another entry sends both currentChanged and selectionChanged. Both slots
    // end in MarkChosen(false), which drops the second call because the same headers are already
    // marked.
    connect(Tree1->selectionModel(), &QItemSelectionModel::currentChanged, this, &TForm1::Tree1Change);
    connect(Tree1->selectionModel(), &QItemSelectionModel::selectionChanged, this, &TForm1::Tree1SelectionChange);
    // Choosing the entry that is chosen already changes neither the current entry nor the
    // selection, so it needs a signal of its own. It marks by force, which brings back colours
    // that a click in the text took off.
    connect(Tree1, &OutlineView::chosenAgain, this, &TForm1::Tree1Click);
    connect(Tree1, &QWidget::customContextMenuRequested, this, &TForm1::Tree1ContextMenu);
    connect(actSelectClass, &QAction::triggered, this, &TForm1::SelectClassClick);
    connect(actSelectChildren, &QAction::triggered, this, &TForm1::SelectChildrenClick);
    connect(actReplaceClass, &QAction::triggered, this, &TForm1::ReplaceClassClick);
    connect(edFilter, &QLineEdit::textChanged, this, &TForm1::edFilterChange);
    connect(BitBtn1, &QPushButton::clicked, this, &TForm1::BitBtn1Click);
    connect(BitBtn2, &QPushButton::clicked, this, &TForm1::BitBtn2Click);
    connect(btCheck, &QPushButton::clicked, this, &TForm1::CheckClick);
    connect(Rich1, &TextView::mousePressed, this, &TForm1::Rich1MouseDown);
    // The model asks for the expansion and the view carries it out; the window takes no part in
    // it.
    connect(outline, &OutlineModel::fullExpandRequested, Tree1, &OutlineView::ExpandEntries);
    connect(lstWarnings, &QListWidget::itemClicked, this, &TForm1::lstWarningsClick);
    connect(chkKeepPlace, &QCheckBox::toggled, this, &TForm1::chkKeepPlaceClick);
    connect(chkUpdateUnit, &QCheckBox::toggled, this, &TForm1::chkUpdateUnitClick);
    connect(chkSaveAsText, &QCheckBox::toggled, this, &TForm1::chkSaveAsTextClick);
    connect(Rich1, &TextView::lineDoubleClicked, this, &TForm1::Rich1DoubleClick);
    // The activated signal follows only a choice by the user. UpdateStatus sets the index from
    // code, and with currentIndexChanged that would be stored as a new fallback code page.
    connect(cbCodePage, &QComboBox::activated, this, &TForm1::cbCodePageChange);
    connect(lstWarnings, &QWidget::customContextMenuRequested, this, &TForm1::lstWarningsContextMenu);
    connect(filterTimer, &QTimer::timeout, this, &TForm1::ApplyFilter);
    // A size the user dragged is remembered at once.
    connect(splPanes, &QSplitter::splitterMoved, this, [this] { SavePaneSize(OutlinePane, splPanes->sizes().value(0)); });
    // Index 1 is the warnings list, the second widget added to splText. The signal follows a
    // dragged handle and not setSizes, so the heights ShowWarnings sets are not stored as the
    // user's own.
    connect(splText, &QSplitter::splitterMoved, this, [this] { SavePaneSize(WarningsPane, splText->sizes().value(1)); });
}

// Ties the keys to the slots the buttons use, with each shortcut limited to where it is meant. A
// key bound twice in overlapping scopes is ambiguous to Qt, and then activated is sent for
// neither.
void TForm1::CreateShortcuts()
{
    // The scope is the widget the key belongs to, and the context says whether it must have the
    // focus itself, may have it in a child, or merely lies in the active window. The slot's type
    // is left open, so QWidget::close fits beside the members of this class.
    const auto add = [this](const QKeySequence& keys, QWidget* scope, Qt::ShortcutContext context, auto slot) {
        auto* shortcut = new QShortcut(keys, scope);
        shortcut->setContext(context);
        connect(shortcut, &QShortcut::activated, this, slot);
    };
    add(QKeySequence::Open, this, Qt::WindowShortcut, &TForm1::btOpenClick);
    add(QKeySequence(Qt::CTRL | Qt::Key_S), this, Qt::WindowShortcut, &TForm1::SaveInPlaceClick);
    add(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S), this, Qt::WindowShortcut, &TForm1::SaveAsClick);
    add(QKeySequence(Qt::CTRL | Qt::Key_Q), this, Qt::WindowShortcut, &QWidget::close);
    add(QKeySequence(Qt::CTRL | Qt::Key_W), this, Qt::WindowShortcut, &QWidget::close);
    add(QKeySequence(Qt::CTRL | Qt::Key_Z), this, Qt::WindowShortcut, &TForm1::UndoClick);
    add(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), this, Qt::WindowShortcut, &TForm1::RedoClick);
    add(QKeySequence(Qt::CTRL | Qt::Key_Y), this, Qt::WindowShortcut, &TForm1::RedoClick);
    add(QKeySequence(Qt::CTRL | Qt::Key_G), this, Qt::WindowShortcut, &TForm1::GoToLineClick);
    add(QKeySequence(Qt::Key_F3), this, Qt::WindowShortcut, &TForm1::FindNextClick);
    add(QKeySequence(Qt::Key_F7), this, Qt::WindowShortcut, &TForm1::CheckClick);
    // Ctrl+F has two meanings: in the text it asks for a text to find, and in the outline, below,
    // it goes to the filter. Both are bound to their own widget, since as window shortcuts they
    // would collide.
    add(QKeySequence(Qt::CTRL | Qt::Key_F), Rich1, Qt::WidgetWithChildrenShortcut, &TForm1::FindClick);
    // Counts only while the outline itself has the focus, so Delete pressed in the filter still
    // removes a character there and clears no object.
    add(QKeySequence(Qt::Key_Delete), Tree1, Qt::WidgetShortcut, &TForm1::BitBtn1Click);
    add(QKeySequence(Qt::Key_Space), Tree1, Qt::WidgetShortcut, &TForm1::Tree1Click);
    auto* findInOutline = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_F), Tree1);
    findInOutline->setContext(Qt::WidgetWithChildrenShortcut);
    connect(findInOutline, &QShortcut::activated, edFilter, [this] { edFilter->setFocus(); edFilter->selectAll(); });
    // Clearing the field sends textChanged, so the outline is shown whole again by the same path
    // as typing: edFilterChange, then ApplyFilter.
    auto* clearFilter = new QShortcut(QKeySequence(Qt::Key_Escape), edFilter);
    clearFilter->setContext(Qt::WidgetShortcut);
    connect(clearFilter, &QShortcut::activated, edFilter, &QLineEdit::clear);
}

// The place where exceptions stop. Qt does not carry them through its event loop, so a slot whose
// work may throw runs it through here. Calls may be nested: the inner one shows the error and
// returns as usual, so code that has to know about the failure needs a flag of its own, as
// SaveForm and SaveInPlace keep.
template <class Command> void TForm1::Handle(Command&& command)
{
    try {
        command();
    } catch (const std::exception& error) {
        ShowException(error.what());
    }
}

void TForm1::ShowException(const char* message)
{
    desktop->ShowError(this, ErrorDisplayText(message));
}

// Takes in a document that was opened or closed, dropping whatever belonged to the form before.
// The unit is opened first because AncestorClassOf reads it, the lines are shown before their
// encoding is chosen, and DocumentStateChanged comes last because it reads all the rest.
void TForm1::DocumentReset()
{
    // Without a loaded form the unit is opened with an empty name instead of the document's.
    unit.Open(document.IsLoaded() ? document.FileName() : std::string());
    Family.Clear();
    // The project was read for the folder of the form before; PlanFamily reads it again when a
    // clear needs it.
    Project.reset();
    // The rows of a check and the marked headers are line numbers in the old text and would point
    // at unrelated lines of the new one.
    CheckRows.clear();
    MarkedHeaders.clear();
    MarksShown = false;
    Rich1->ShowLines(&document.Lines());
    ChooseTextEncoding();
    ApplySaveOptions();
    outline->SetAncestorClass(AncestorClassOf(document, unit));
    outline->Show(&document.Outline());
    // The flags mirror which rows the view hides. The outline has just been shown anew, so they
    // start empty and ApplyFilter compares against rows that are all visible.
    EntriesHidden.clear();
    ClearedObjects = 0;
    WarningsOfEdits.clear();
    ShowWarnings();
    StatusBar1->clearMessage();  // a saved message spoke of the form before
    // The filter text stays in its field from one form to the next, so it has to be applied to the
    // new outline as well.
    if (!edFilter->text().isEmpty())
        ApplyFilter();
    DocumentStateChanged();
}

// Picks the encoding from the bytes, the code page the form states and the user's fallback. The
// stated code page is looked for only when the text holds bytes beyond ASCII, so a plain ASCII
// form is spared that search through its lines.
void TForm1::ChooseTextEncoding()
{
    const std::string_view text = document.Lines().Joined();
    const TextEncoding fallback = static_cast<TextEncoding>(LoadFallbackCodePage());
    const TextEncoding encoding = ChooseEncoding(text, IsAsciiText(text) ? std::nullopt : StatedCodePage(document.Lines()), fallback);
    Rich1->SetEncoding(encoding);
}

// Brings the menu's choices to the document and onto the button. It is called again for each
// document opened, since the line breaks are worked out from the file's name and place.
void TForm1::ApplySaveOptions()
{
    if (document.IsLoaded())
        ApplySaveOptionsTo(document);
    // Set here as well so that it holds while no form is loaded.
    document.SetBackupStyle(actNumberedBackups->isChecked() ? BackupStyle::Numbered : BackupStyle::Simple);
    // The caption shows the mode the document ended up with, not the menu's choice: with the
    // .editorconfig choice it can read "LF, numbered backups".
    const LineBreakMode mode = document.LineBreaks();
    QString text = mode == LineBreakMode::Keep ? QStringLiteral("line breaks kept")
                   : mode == LineBreakMode::Lf ? QStringLiteral("LF")
                   : mode == LineBreakMode::Cr ? QStringLiteral("CR")
                                               : QStringLiteral("CR LF");
    text += actNumberedBackups->isChecked() ? QStringLiteral(", numbered backups") : QStringLiteral(", one backup");
    btSaveOptions->setText(text);
}

// Takes the form as a parameter because SaveWithFamily gives the same choices to each related form
// before it is saved. Each form's own file name is used, so forms in different folders may end up
// with different line breaks.
void TForm1::ApplySaveOptionsTo(FormDocument& form) const
{
    const QString lineBreaks = actLineBreaksKeep->isChecked()   ? QStringLiteral("keep")
                               : actLineBreaksCrLf->isChecked() ? QStringLiteral("crlf")
                                                                : QString();
    form.SetLineBreaks(LineBreaksFor(form.FileName(), LineBreakModeNamed(lineBreaks.toStdString())));
    form.SetBackupStyle(actNumberedBackups->isChecked() ? BackupStyle::Numbered : BackupStyle::Simple);
}

void TForm1::SaveOptionsChange()
{
    // The same mapping from checked action to value as in ApplySaveOptionsTo and in the menu's
    // set-up; a new choice has to be added in all three.
    SaveLineBreaks(actLineBreaksKeep->isChecked()   ? QStringLiteral("keep")
                   : actLineBreaksCrLf->isChecked() ? QStringLiteral("crlf")
                                                    : QString());
    SaveNumberedBackups(actNumberedBackups->isChecked());
    ApplySaveOptions();
    UpdateButtons();
}

void TForm1::cbCodePageChange(int index)
{
    const auto encoding = static_cast<TextEncoding>(cbCodePage->itemData(index).toInt());
    // The choice reads this form anew, and every form that states no code
    // page from now on.
    SaveFallbackCodePage(static_cast<int>(encoding));
    // Only the view reads the bytes differently from here on; the document's text is not changed
    // by the choice.
    Rich1->SetEncoding(encoding);
    UpdateStatus();
}

// A class replacement, or its undo or redo: the lines and the outline were
// made anew. The unit's steps and the warnings of the edits stay; the
// colours and the choice go.
void TForm1::TextReplaced(ChangeCause)
{
    StatusBar1->clearMessage();
    // Read before ShowLines and put back after it, so that a code page the user picked outlives
    // the replacement. DocumentReset chooses the encoding anew instead, since there the form is
    // another one.
    const TextEncoding encoding = Rich1->Encoding();
    MarkedHeaders.clear();
    // The marked headers were lines of the old text. With this flag off, the next choice in the
    // outline is coloured even if it gives the same line numbers.
    MarksShown = false;
    Rich1->ShowLines(&document.Lines());
    Rich1->SetEncoding(encoding);
    CheckRows.clear();
    outline->SetAncestorClass(AncestorClassOf(document, unit));
    outline->Show(&document.Outline());
    // Showing the outline makes its rows visible again, so the hidden flags must start anew too;
    // otherwise ApplyFilter would take rows for hidden that are not.
    EntriesHidden.clear();
    // The objects cleared before are blank lines now, no entries.
    ClearedObjects = 0;
    if (!edFilter->text().isEmpty())
        ApplyFilter();
}

// Looks for a line that opens an object and yet has no entry in the outline. One is enough, since
// the outline is then made anew as a whole.
bool TForm1::LacksEntryOf(const std::vector<std::size_t>& lines) const
{
    for (std::size_t line : lines) {
        // The indentation is trimmed off before the keyword is compared. The space after each
        // keyword keeps a longer word that merely begins with it from being taken for a header.
        const std::string_view text = Trim(document.Lines()[line]);
        const bool header = text.rfind("object ", 0) == 0 || text.rfind("inherited ", 0) == 0 || text.rfind("inline ", 0) == 0;
        if (header && document.Outline().EntryAtLine(line + 1) == Outline::NoEntry)
            return true;
    }
    return false;
}

// Shows a message for 15 seconds. LinesChanged, TextReplaced and DocumentReset clear the bar, so a
// command has to speak after its changes to the document, or its message is gone before it is
// seen.
void TForm1::Say(const QString& message)
{
    constexpr int ShownMs = 15000;
    StatusBar1->showMessage(message, ShownMs);
}

// Follows an edit, undo or redo that left the number of lines as it was. The text view learns of
// the lines first, then the outline's cleared flags follow, and the colours go on last, over lines
// that are already up to date.
void TForm1::LinesChanged(const std::vector<std::size_t>& lines, ChangeCause cause)
{
    StatusBar1->clearMessage();  // what it said was of the text before
    CheckRows.clear();  // their lines were of the text before
    // The timer of 0 ms puts the new outline off until this notification has returned, so the
    // document is not changed again while it is still telling its observers. With the window as
    // the timer's context, the call is dropped if the window goes first.
    if (cause != ChangeCause::Edit && LacksEntryOf(lines)) {
        // An undo brought back an object cleared before a class replacement,
        // whose outline has no entry for it.
        QTimer::singleShot(0, this, [this, cause] { Handle([this, cause] { document.OutlineAnew(cause); }); });
    }
    Rich1->LinesChanged(lines);
    UpdateClearedEntries(lines);
    Recolour(lines, cause);
}

void TForm1::DocumentStateChanged()
{
    // An undo or redo brings back the warnings of the edits then in effect.
    ShowWarnings();
    // Runs after each change of state, and also after a command has recorded the unit's and the
    // family's steps, because the buttons, the title and the status read those too.
    UpdateButtons();
    chkSaveAsText->setVisible(document.IsBinary());
    // When this changes the box, toggled calls SetSaveFormat with the format the document already
    // has. The box then agrees with the document, so it goes no further.
    chkSaveAsText->setChecked(document.SaveFormat() == FormFormat::Text);
    UpdateTitle();
    UpdateStatus();
}

// Clear It while objects are marked; Save while there is something to save:
// changes, or a binary form to be saved as text.
void TForm1::UpdateButtons()
{
    // The enabled states are more than looks: SaveInPlaceClick and BitBtn2Click ask BitBtn2
    // whether there is anything to save.
    BitBtn1->setEnabled(!MarkedHeaders.empty());
    const FormFormat readAs = document.IsBinary() ? FormFormat::Binary : FormFormat::Text;
    // A loaded form can be saved for three reasons: its text changed, it is to be written in
    // another format than it was read in, or a related form was changed along with it.
    BitBtn2->setEnabled(document.IsLoaded()
                        && (document.IsModified() || document.SaveFormat() != readAs || Family.AnyModified()));
    btCheck->setEnabled(document.IsLoaded());
}

// An entry whose header line is blank now was cleared; an undo brings it back.
void TForm1::UpdateClearedEntries(const std::vector<std::size_t>& lines)
{
    // Gathered first and handed to the model in one call, so that an edit of thousands of objects
    // updates the view once.
    std::vector<std::pair<Outline::Entry, bool>> entries;
    for (std::size_t line : lines) {
        const Outline::Entry entry = document.Outline().EntryAtLine(line + 1);
        if (entry == Outline::NoEntry)
            continue;
        // Clearing blanks an object's lines and leaves them in place, so the entry keeps its line
        // number and an empty header line is enough to tell that the object is gone.
        const bool cleared = Trim(document.Lines()[line]).empty();
        if (cleared != outline->IsCleared(entry)) {
            // Adding the largest size_t is the same as taking 1 away: the sum wraps around, so 3
            // becomes 2. It is reached only for an entry flagged as cleared before.
            ClearedObjects += cleared ? 1 : static_cast<std::size_t>(-1);
            entries.emplace_back(entry, cleared);
        }
    }
    {
        const OutlineView::WidthHeld width(*Tree1);
        outline->SetCleared(entries);
    }
    UpdateStatus();
}

// Fills the status bar from the document, the unit and the text view. The fields are hidden while
// no form is loaded, and the binary label also for a form read as text.
void TForm1::UpdateStatus()
{
    const bool loaded = document.IsLoaded();
    lblFile->setText(loaded ? DecodeText(document.FileName()) : QString());
    lblCounts->setText(QStringLiteral("%1 lines, %2 objects, %3 cleared")
                           .arg(document.Lines().size())
                           .arg(document.Outline().size())
                           .arg(ClearedObjects));
    lblCounts->setVisible(loaded);
    // findData gives -1 for an encoding that is not in the list; the box then keeps what it shows.
    // Setting the index from code does not send activated, so nothing is stored by it.
    const int shown = cbCodePage->findData(static_cast<int>(Rich1->Encoding()));
    if (shown >= 0)
        cbCodePage->setCurrentIndex(shown);
    cbCodePage->setVisible(loaded);
    btSaveOptions->setVisible(loaded);
    lblBinary->setVisible(loaded && document.IsBinary());
    // The star tells that the unit has changes not yet saved, as the star in the title does for
    // everything together.
    lblUnit->setText(unit.Found() ? QStringLiteral("unit: ") + FileNameOnly(unit.FileName())
                                        + (unit.IsModified() ? QStringLiteral("*") : QString())
                                  : QString());
    lblUnit->setVisible(loaded && unit.Found());
}

// The empty window bears the program's version and its makers; an open form
// puts its file first.
void TForm1::UpdateTitle()
{
    // The document has no file name to show in this state, so the title is set and the rest left
    // out.
    if (!document.IsLoaded()) {
        setWindowTitle(QStringLiteral("Tessel v0.1 — by the Tessel developers"));
        return;
    }
    setWindowTitle(FileNameOnly(document.FileName()) + (HasUnsavedChanges() ? QStringLiteral("* — ") : QStringLiteral(" — "))
                   + QStringLiteral("Tessel"));
}

void TForm1::btOpenClick()
{
    Handle([this] {
        const QString folder = LoadLastFolder();
        const std::string preset = folder.isEmpty() ? "*.dfm" : QFile::encodeName(folder).toStdString() + "/*.dfm";
        if (const std::optional<std::string> fileName = desktop->OpenFileName(this, preset))
            OpenChosen(*fileName);
    });
}

// Opens the file without asking about unsaved changes: that question belongs to OpenChosen, so a
// caller here must not have any to lose.
void TForm1::OpenFile(const std::string& fileName)
{
    Handle([&] { LoadDfm(fileName); });
}

// Puts the keyboard on the root entry without choosing it, so that the arrow keys work at once
// while nothing is marked and Clear It stays disabled.
void TForm1::FormOpened()
{
    const QModelIndex root = outline->index(0, 0);
    if (!root.isValid())
        return;
    {
        // Making the root current sends currentChanged, which would colour the root object; the
        // flag makes Tree1Change ignore it. NoUpdate leaves the selection alone, so
        // Tree1SelectionChange is not called either. The flag is put back at the end of the scope,
        // also after an exception.
        const QScopedValueRollback<bool> quiet(QuietChoice, true);
        Tree1->selectionModel()->setCurrentIndex(root, QItemSelectionModel::NoUpdate);
    }
    Tree1->scrollTo(root);
    Tree1->setFocus(Qt::OtherFocusReason);
}

// Returns false only when the user chose to stay with the present form, or when saving it did not
// succeed. A file that could not be read still gives true, since LoadDfm has already told the
// user.
bool TForm1::OpenChosen(const std::string& fileName)
{
    if (!FormCloseQuery())
        return false;
    LoadDfm(fileName);
    // A failed read leaves the earlier form and its name in place, so comparing the names tells
    // whether this file was opened; the folder is remembered only then.
    if (document.IsLoaded() && document.FileName() == fileName)
        SaveLastFolder(QFileInfo(QFile::decodeName(QByteArray::fromStdString(fileName))).absolutePath());
    return true;
}

void TForm1::dragEnterEvent(QDragEnterEvent* event)
{
    const QList<QUrl> urls = event->mimeData()->urls();
    // Only the first of several dragged files counts, here and in dropEvent, and it has to be a
    // local file.
    if (!urls.isEmpty() && urls.constFirst().isLocalFile())
        event->acceptProposedAction();
}

void TForm1::dropEvent(QDropEvent* event)
{
    const QList<QUrl> urls = event->mimeData()->urls();
    // While a clear is running its events are still handled, and a form opened then would replace
    // the document the other thread is working on.
    if (Working || urls.isEmpty() || !urls.constFirst().isLocalFile())
        return;
    event->acceptProposedAction();
    const std::string fileName = QFile::encodeName(urls.constFirst().toLocalFile()).toStdString();
    Handle([&] { OpenChosen(fileName); });
}

void TForm1::OpenPrepared(PreparedForm&& form)
{
    Handle([&] {
        // Copied before the form's name is made whole and the form itself is moved into the
        // document; the messages below name the file as it was given.
        const std::string fileName = form.fileName;
        // Nothing has been adopted yet, so the form shown stays. LoadDfm finds out only after
        // loading and therefore closes the document.
        if (form.status.ok() && form.outline.size() == 0) {
            desktop->ShowMessage(this, DecodeText(NoFormMessage(fileName)));
            return;
        }
        form.fileName = AbsoluteName(form.fileName);
        // The prepared form is moved from, so only the status and the copied name are used from
        // here on.
        const LoadStatus status = document.Adopt(std::move(form));
        ShowFinishedSaves();
        if (!status.ok())
            ShowLoadFailure(fileName, status);
        else
            FormOpened();
    });
}

void TForm1::LoadDfm(const std::string& fileName)
{
    // A failed read leaves the form shown, and where it is saved. Should the
    // new form not fit after the previous one was let go, the window is
    // empty; so it is after a file that holds no form.
    const LoadStatus status = document.Load(AbsoluteName(fileName));
    // Reading a file may itself have finished or taken back an interrupted save; that is told
    // before any failure of the read.
    ShowFinishedSaves();
    if (!status.ok()) {
        ShowLoadFailure(fileName, status);
    } else if (document.Outline().size() == 0) {
        // Closed before the message is shown, so the window behind the message is already empty
        // and does not show a text without objects.
        document.Close();
        desktop->ShowMessage(this, DecodeText(NoFormMessage(fileName)));
    } else {
        FormOpened();
    }
}

// A save of several files cut short, finished or taken back by a read or
// save of one of them, is worth a message of its own.
void TForm1::ShowFinishedSaves()
{
    // The notes are joined, one to a line, into a single message, and trimmed drops the last line
    // break. With no notes there is no message, so this can be called after any read or save.
    QString message;
    for (const std::string& line : FinishedSaveNotes::Get().Take())
        message += DecodeText(line) + QLatin1Char('\n');
    if (!message.isEmpty())
        desktop->ShowMessage(this, message.trimmed());
}

// A file without a form and a missing or blank one are told as plain messages, other failures as
// errors. The name is passed as the user gave it, not made whole.
void TForm1::ShowLoadFailure(const std::string& fileName, const LoadStatus& status)
{
    const std::string message = LoadFailureMessage(fileName, status);
    if (status.failure == LoadFailure::NoForm) {
        desktop->ShowMessage(this, DecodeText(message));
        return;
    }
    // This message is read as UTF-8, while the others go through the display functions, which have
    // to cope with bytes in other encodings.
    if (status.failure == LoadFailure::MissingOrBlank)
        desktop->ShowMessage(this, QString::fromUtf8(message.c_str()));
    else
        desktop->ShowError(this, ErrorDisplayText(message));
}

void TForm1::Tree1Change(const QModelIndex&)
{
    // Set while FormOpened makes the root current: that is the window's doing and not a choice of
    // the user.
    if (QuietChoice)
        return;
    Handle([this] { MarkChosen(false); });
}

void TForm1::Tree1SelectionChange()
{
    Handle([this] { MarkChosen(false); });
}

// Forced, because the choice may be the one already marked: the colours may have been taken off by
// a click in the text, or the view scrolled away from the object.
void TForm1::Tree1Click()
{
    Handle([this] { MarkChosen(true); });
}

// From the outline's line count, which starts at 1, to the index from 0 used by the document's
// lines, so an object on the first line has header 0.
std::size_t TForm1::HeaderOf(const QModelIndex& entry) const
{
    return document.Outline().HeaderLine(OutlineModel::EntryOf(entry)) - 1;
}

std::vector<QModelIndex> TForm1::ChosenEntries() const
{
    // The ranges themselves: asking for the selected rows costs the number
    // of ranges for each row, and a whole class selected is many ranges.
    std::vector<QModelIndex> chosen;
    for (const QItemSelectionRange& range : Tree1->selectionModel()->selection()) {
        for (int row = range.top(); row <= range.bottom(); ++row)
            chosen.push_back(outline->index(row, 0, range.parent()));
    }
    // One entry or none selected: the current one, unless one is selected
    // elsewhere (a class of one object chosen from the menu).
    const QModelIndex current = Tree1->currentIndex();
    // Three cases. With nothing selected, the current entry counts. With one entry selected that
    // is the current one, the result is the same. With one selected elsewhere, that selection is
    // kept, because the current entry is not what the user picked.
    if (chosen.size() < 2 && current.isValid() && (chosen.empty() || Tree1->selectionModel()->isSelected(current)))
        chosen = {current};
    return chosen;
}

// Colours the own lines of the chosen objects, remembers their headers for Clear It and moves the
// view to them. Nothing chosen leaves the earlier marks as they are.
void TForm1::MarkChosen(bool force)
{
    const std::vector<QModelIndex> chosen = ChosenEntries();
    if (chosen.empty())
        return;
    std::vector<std::size_t> headers;
    for (const QModelIndex& entry : chosen)
        headers.push_back(HeaderOf(entry));
    // The ranges come in the order they were selected. Sorted and without duplicates, the list can
    // be compared with the last one, and its first element is the topmost object, as BitBtn1Click
    // relies on.
    std::sort(headers.begin(), headers.end());
    headers.erase(std::unique(headers.begin(), headers.end()), headers.end());
    // One click arrives here twice, from the current entry and from the selection. The second call
    // finds the same headers and returns, which saves colouring a large choice again.
    if (!force && MarksShown && headers == MarkedHeaders)
        return;
    {
        // Lives only to the end of this inner block, so that the view is put back before
        // PlaceViewAt moves it where it should go.
        const ViewKept view(*Rich1);
        ResetMarks(*Rich1);
        HighlightLines(*Rich1, document.Lines(), document.OwnLinesOf(headers), clWhite, clNavy);
    }
    MarkedHeaders = headers;
    MarksShown = true;
    UpdateButtons();
    const QModelIndex current = Tree1->currentIndex();
    // With several objects chosen, the view goes to the one the user touched last and not to the
    // topmost; without a current entry it goes to the topmost.
    PlaceViewAt(current.isValid() ? HeaderOf(current) : headers.front());
}

void TForm1::Tree1ContextMenu(const QPoint& position)
{
    // Kept in a member because the menu only opens here: popup returns at once, and the chosen
    // action looks at the entry later.
    MenuEntry = Tree1->indexAt(position);
    if (!MenuEntry.isValid())
        return;
    const std::string_view type = document.Outline().Class(OutlineModel::EntryOf(MenuEntry));
    actSelectClass->setText(QStringLiteral("Select all of class ") + DecodeText(type));
    // The class's bytes, compared as tessel-cli's --class compares them.
    actSelectClass->setData(QByteArray(type.data(), static_cast<qsizetype>(type.size())));
    actSelectChildren->setEnabled(outline->rowCount(MenuEntry) > 0);
    // A cleared object has only blank lines left, so there is no class in the text to replace.
    actReplaceClass->setEnabled(!outline->IsCleared(OutlineModel::EntryOf(MenuEntry)));
    outlineMenu->popup(Tree1->viewport()->mapToGlobal(position));
}

// Selects the objects of one class, without regard to case and leaving out cleared ones. The whole
// selection is built first and applied in one call, so the outline reports one change and
// MarkChosen runs once for it.
void TForm1::SelectClassClick()
{
    const QByteArray type = actSelectClass->data().toByteArray();
    // Siblings next to each other make one range: the selection model
    // compares ranges with ranges, and a class may have many thousand objects.
    std::map<Outline::Entry, std::pair<std::size_t, std::size_t>> runs;  // rows by parent
    QItemSelection selection;
    // Turns a run of rows under one parent into a range of the selection, from its first row to
    // its last.
    const auto select = [&](Outline::Entry parent, std::pair<std::size_t, std::size_t> rows) {
        const QModelIndex under = outline->IndexOf(parent);
        selection.select(outline->index(static_cast<int>(rows.first), 0, under),
                         outline->index(static_cast<int>(rows.second), 0, under));
    };
    const MemoryOutline& entries = document.Outline();
    for (std::size_t e = 0; e < entries.size(); ++e) {
        const auto entry = static_cast<Outline::Entry>(e);
        if (outline->IsCleared(entry)
            || !SameIgnoringCase(entries.Class(entry), std::string_view(type.constData(), static_cast<std::size_t>(type.size()))))
            continue;
        const std::size_t row = entries.Row(entry);
        // The first match under a parent opens a run of one row. Runs are kept for each parent
        // apart, because children of other objects may come between two siblings.
        const auto [run, fresh] = runs.try_emplace(entries.Parent(entry), row, row);
        if (fresh)
            continue;
        // With matches in rows 2, 3, 4 and 7 of one parent, the run grows from 2-2 to 2-4; row 7
        // does not follow 4, so 2-4 is selected and a new run 7-7 begins.
        if (row == run->second.second + 1) {
            run->second.second = row;
        } else {
            select(run->first, run->second);
            run->second = {row, row};
        }
    }
    // The last run of each parent is still open at the end of the loop and is selected here.
    for (const auto& [parent, rows] : runs)
        select(parent, rows);
    Tree1->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
}

// Selects the direct children only, as one range from row 0 to the last row; children further down
// are not included. The selection before is replaced.
void TForm1::SelectChildrenClick()
{
    if (!MenuEntry.isValid())
        return;
    const int rows = outline->rowCount(MenuEntry);
    if (rows == 0)
        return;
    QItemSelection selection;
    selection.select(outline->index(0, 0, MenuEntry), outline->index(rows - 1, 0, MenuEntry));
    Tree1->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
    Tree1->scrollTo(outline->index(0, 0, MenuEntry));
}

// The outline is filtered once typing pauses: a key is never held by the
// filtering of the key before it. A small outline is filtered at once.
void TForm1::edFilterChange(const QString&)
{
    constexpr std::size_t SmallOutline = 20000;
    // Starting a running timer sets it back, so in an outline of 20000 entries or more, keys typed
    // less than 200 ms apart lead to one filtering. With 0 ms it runs as soon as the pending
    // events are dealt with.
    filterTimer->start(document.Outline().size() < SmallOutline ? 0 : 200);
}

void TForm1::ApplyFilter()
{
    // DocumentReset and TextReplaced call this directly; a timeout still pending from typing would
    // only repeat the work.
    filterTimer->stop();
    const std::vector<bool> inSight = EntriesInSight(document.Outline(), edFilter->text().trimmed());
    // Hiding a row costs the view far more than finding that it is to be
    // hidden: only the outermost rows out of sight are hidden (their
    // descendants go with them), and only the rows whose state changes are
    // told, so a filter narrowed by a key hides few rows more.
    const MemoryOutline& entries = document.Outline();
    // Grows the flags to one for each entry, with the new ones standing for visible rows. Flags
    // already there keep telling what the view hides now.
    EntriesHidden.resize(inSight.size(), false);
    // Repainting is held back until all rows have their new state, so the view is drawn once and
    // not after each row.
    Tree1->setUpdatesEnabled(false);
    for (std::size_t e = 0; e < inSight.size(); ++e) {
        const Outline::Entry parent = entries.Parent(static_cast<Outline::Entry>(e));
        // With A in sight, its child B out of sight and B's child C out of sight, only B is hidden
        // and C goes with it. Should a later filter bring B back but not C, C now has a parent in
        // sight and is hidden itself.
        const bool hide = !inSight[e] && (parent == Outline::NoEntry || inSight[static_cast<std::size_t>(parent)]);
        if (EntriesHidden[e] == hide)
            continue;
        EntriesHidden[e] = hide;
        const QModelIndex index = outline->IndexOf(static_cast<Outline::Entry>(e));
        Tree1->setRowHidden(index.row(), index.parent(), hide);
    }
    Tree1->setUpdatesEnabled(true);
}

void TForm1::PlaceViewAt(std::size_t header)
{
    ScrollToLine(*Rich1, document.Lines().size(), header);
    Rich1->horizontalScrollBar()->setValue(0);  // where the header line starts
}

// Clears the marked objects here and in the related forms, with the unit's change as part of the
// same step. The plans are made and tested first, then the removal runs, and only a removal that
// changed something is recorded with the unit, the family and the warnings.
void TForm1::BitBtn1Click()
{
    Handle([this] {
        // Clearing the form's root object needs a yes from the user first; other objects go
        // without a question, since an undo brings them back.
        if (MarkedHeaders.empty() || !ConfirmRootClear())
            return;
        RemovalOptions options;
        options.keepPlace = chkKeepPlace->isChecked();
        // The unit's change is planned from the form as it is before.
        const bool updateUnit = unit.Found() && chkUpdateUnit->isChecked();
        // Without a unit, or with the box unchecked, the plan stays empty and the unit gets a step
        // without changes further down.
        const UnitPlan plan = updateUnit ? unit.Plan(document, MarkedHeaders) : UnitPlan();
        // The forms that inherit or embed what goes lose it too, or nothing
        // changes anywhere.
        FamilyPlan family = PlanFamily(MarkedHeaders, options);
        // Thrown before the document is touched, so a related form that cannot take part stops the
        // clear everywhere.
        if (!family.status.ok())
            throw std::runtime_error(FamilyFailureText(family.status));
        if (const std::string clash = Family.Clash(family.members); !clash.empty())
            throw std::runtime_error(clash + ": an unsaved change of an earlier Clear It stands on the lines this one "
                                             "changes there; save first, then clear again; nothing was changed");
        // Outer objects first: each one's children end up in the nearest
        // surviving ancestor, and with their places added up.
        bool cancelled = false;
        // Removes with the options the family plan worked out, which may differ from the ones
        // asked for. When it returns, the document has its new step and its observers have been
        // served.
        const RemovalResult removal = RemoveWithProgress(family.ownOptions, cancelled);
        if (cancelled) {
            // All or nothing: what was done is taken back, as an undo would,
            // with the unit's step beside it.
            if (!removal.changes->empty()) {
                // The unit is given a step, even an empty one, so that its Undo takes back this
                // step and not the one before it.
                unit.Record(updateUnit ? &plan : nullptr);
                // The unit goes back before the document, because the document's Undo makes the
                // window read the unit's state again.
                unit.Undo();
                document.Undo();
                // Drops the step from the redo list on both sides, so that Ctrl+Y cannot bring the
                // cancelled clear back.
                unit.DropUndoneSteps();
                document.DropUndoneSteps();
                // The step taken back stands where the edits undone before
                // stood: what was kept of them is of no step now.
                Family.DropUndone(document.StepsInEffect());
                // The keys are step numbers: with 3 steps in effect after the undo, the warnings
                // kept under 4 and above go.
                WarningsOfEdits.erase(WarningsOfEdits.upper_bound(document.StepsInEffect()), WarningsOfEdits.end());
            }
            DocumentStateChanged();
            Say(QStringLiteral("Clear It cancelled; the form is as it was"));
            return;
        }
        // Tested after the cancelled case, so a user who cancelled is not shown an error about a
        // clear that is being taken back anyway.
        if (!removal.cleared.ok())
            throw std::runtime_error(ClearFailureMessage(removal.cleared));
        // A removal without changes makes no step in the document, so the unit, the family and the
        // warnings must not get one either, or their numbers would run ahead.
        if (!removal.changes->empty()) {
            unit.Record(updateUnit ? &plan : nullptr);
            std::vector<RemovalWarning> warnings = removal.warnings;
            warnings.insert(warnings.end(), family.ownWarnings.begin(), family.ownWarnings.end());
            // Put into words while the plan still has its members, before they are handed to the
            // family below.
            std::vector<ListedLine> familyLines = FamilyLines(family);
            // The edits undone are gone for good, with the family's steps in them.
            Family.DropUndone(document.StepsInEffect() - 1);
            // The family's forms are kept under the number of the step just made. After two clears
            // and one undo, a new clear is step 2: what stood above 1 is dropped and the new
            // members are taken as step 2.
            Family.Take(document.StepsInEffect(), family.members);
            KeepWarnings(std::move(warnings), plan.warnings, {}, std::move(familyLines));
        }
        // The marked headers are still needed here, so they are emptied only further down.
        PlaceViewAt(MarkedHeaders.front());
        // Called a second time: RemoveWithProgress did it before the unit and the family had their
        // step, so the buttons and the title did not know of their changes yet.
        DocumentStateChanged();
        // What was marked is gone; an undo brings it back unmarked.
        MarkedHeaders.clear();
        MarksShown = false;
        UpdateButtons();
    });
}

RemovalResult TForm1::RemoveWithProgress(const RemovalOptions& options, bool& cancelled)
{
    // The removal runs on a thread of its own while this one repaints the
    // window and offers Cancel; meanwhile the window does not observe the
    // document, and the text, which the removal changes, is not painted.
    document.RemoveObserver(this);
    // The view would otherwise paint lines while the other thread is changing them. It is switched
    // on again below on every path, also after a failure.
    Rich1->setUpdatesEnabled(false);
    // A copy for the other thread to read, since events are handled meanwhile and the member
    // belongs to the window. The copy and the options are passed by reference and hold because the
    // work is waited for before this method returns.
    const std::vector<std::size_t> headers = MarkedHeaders;
    std::future<RemovalResult> work = std::async(std::launch::async, [this, &headers, &options] {
        return document.Remove(headers, options);
    });
    // Waits a quarter of the delay without making a dialog, so a quick clear shows nothing and
    // handles no events in between.
    if (work.wait_for(std::chrono::milliseconds(ProgressAfterMs / 4)) != std::future_status::ready) {
        // A range from 0 to 0 makes the bar a busy sign, since the removal reports no progress.
        QProgressDialog progress(QStringLiteral("Clearing %1 objects…").arg(headers.size()), QStringLiteral("Cancel"), 0, 0, this);
        progress.setObjectName(QStringLiteral("clearProgress"));
        progress.setWindowModality(Qt::WindowModal);
        // The remaining three quarters of the delay: if it were 400 ms, 100 would have passed
        // above and 300 would be left here, so the dialog appears about 400 ms after the start.
        progress.setMinimumDuration(ProgressAfterMs - ProgressAfterMs / 4);
        progress.setValue(0);
        // Until the progress window shows (and, being modal, holds every
        // other input), the user's keys and clicks wait.
        const QScopedValueRollback<bool> working(Working, true);
        // Sleeps up to 15 ms for the result, then handles events for up to 15 ms, in turn, until
        // the work is done.
        while (work.wait_for(std::chrono::milliseconds(15)) != std::future_status::ready) {
            QApplication::processEvents(progress.isVisible() ? QEventLoop::AllEvents : QEventLoop::ExcludeUserInputEvents, 15);
            // Only remembered. The removal itself runs to its end, and BitBtn1Click then undoes
            // it.
            cancelled = cancelled || progress.wasCanceled();
        }
    }
    std::optional<RemovalResult> removal;
    std::exception_ptr failure;
    // An exception thrown on the other thread comes out of get(). It is held back until the view
    // paints and the document is observed again, and only then passed on.
    try {
        removal = work.get();
    } catch (...) {
        failure = std::current_exception();
    }
    Rich1->setUpdatesEnabled(true);
    document.AddObserver(this);
    if (failure)
        std::rethrow_exception(failure);
    // What the document told its observers meanwhile.
    if (!removal->changes->empty()) {
        // The window was not observing while the thread ran, so it is told now, on its own thread,
        // of the cleared and the otherwise changed lines together.
        std::vector<std::size_t> changed = removal->cleared.lines;
        changed.insert(changed.end(), removal->changedLines.begin(), removal->changedLines.end());
        LinesChanged(changed, ChangeCause::Edit);
    }
    DocumentStateChanged();
    return std::move(*removal);
}

// The objects the context menu is about: the clicked entry, or the whole selection if the entry is
// part of it. Cleared objects are left out, so the list may be empty.
std::vector<std::size_t> TForm1::MenuObjects() const
{
    std::vector<std::size_t> headers;
    if (!MenuEntry.isValid())
        return headers;
    std::vector<QModelIndex> entries{MenuEntry};
    if (Tree1->selectionModel()->isSelected(MenuEntry)) {
        for (const QItemSelectionRange& range : Tree1->selectionModel()->selection()) {
            for (int row = range.top(); row <= range.bottom(); ++row)
                entries.push_back(outline->index(row, 0, range.parent()));
        }
    }
    for (const QModelIndex& entry : entries) {
        if (!outline->IsCleared(OutlineModel::EntryOf(entry)))
            headers.push_back(HeaderOf(entry));
    }
    // The clicked entry is in the list twice when it is selected, so duplicates are dropped.
    // PlanReplacement searches the list with binary_search and needs it in ascending order.
    std::sort(headers.begin(), headers.end());
    headers.erase(std::unique(headers.begin(), headers.end()), headers.end());
    return headers;
}

// Works out a replacement without changing anything, so the dialog can call it for each change of
// its rules. It gives the form's edits, the unit's new text if there is one, and notes about what
// is left for the user.
TForm1::ReplacementWork TForm1::PlanReplacement(const std::vector<std::size_t>& headers, const ReplacementRules& rules) const
{
    ReplacementWork work;
    std::vector<ReplacementTarget> targets;
    // Each target points at the caller's rules, which therefore have to live as long as the
    // targets do.
    for (std::size_t header : headers)
        targets.push_back({header, &rules});
    // A binary form keeps one line for each: it is saved as a stream again.
    work.form = PlanClassReplacement(document.Lines(), targets, document.IsBinary());
    // Without a usable form plan, a unit, or the checked box, only the form's part is returned.
    // The unit's plan stays empty, and the step is then recorded as one without a change there.
    if (!work.form.ok() || !unit.Found() || !chkUpdateUnit->isChecked())
        return work;
    const MemoryOutline& entries = document.Outline();
    UnitReplacementRequest request;
    request.formClass = entries.size() > 0 ? std::string(entries.Class(0)) : std::string();
    for (const ReplacedObject& object : work.form.objects) {
        // An object without a name has no field in the form's class, so there is nothing to retype
        // in the unit.
        if (!object.name.empty())
            request.retypes.push_back({object.name, object.newClass});
        // Each old class is listed once, whatever its case: TButton and tbutton count as the same
        // class.
        if (std::none_of(request.oldClasses.begin(), request.oldClasses.end(),
                         [&](const std::string& c) { return SameIgnoringCase(c, object.oldClass); }))
            request.oldClasses.push_back(object.oldClass);
    }
    // A class is gone when no object of it stays unreplaced and uncleared.
    for (const std::string& old : request.oldClasses) {
        bool left = false;
        for (std::size_t e = 0; e < entries.size() && !left; ++e) {
            const auto entry = static_cast<Outline::Entry>(e);
            // With three objects of a class and two of them chosen, the third keeps the class in
            // use and it is not listed as gone. A cleared third object would not count, and the
            // class would be gone.
            left = SameIgnoringCase(entries.Class(entry), old) && !outline->IsCleared(entry)
                   && !std::binary_search(headers.begin(), headers.end(), entries.HeaderLine(entry) - 1);
        }
        if (!left)
            request.goneClasses.push_back(old);
    }
    const UnitFiles files = FindUnitBeside(document.FileName());
    request.library = ClassLibraryOfForm(document.FileName());
    const QString unitName = FileNameOnly(unit.FileName());
    // A unit in UTF-16 is left as it is and a note says so; the form's own replacement still goes
    // ahead.
    if (IsUtf16Text(unit.Text())) {
        work.notes << unitName + QStringLiteral(": ") + DecodeText(Utf16UnitText());
        return work;
    }
    const UnitReplacement result = ReplaceClassesInUnit(unit.Text(), files.language, request);
    // Without the form's class in the unit there are no fields to retype. This too ends in a note
    // and not in a failure.
    if (!result.classFound) {
        work.notes << unitName + QStringLiteral(": declares no class ") + DecodeText(request.formClass)
                          + QStringLiteral("; the unit stays as it is");
        return work;
    }
    UnitPlan plan;
    plan.classFound = true;
    plan.text = result.text;
    work.unit = std::move(plan);
    for (std::size_t i = 0; i < result.remainingUses.size(); ++i) {
        const ClassUse& use = result.remainingUses[i];
        // The same class named twice on one line gives one note. Only neighbours are compared, so
        // this works for uses that stand next to each other in the result.
        if (i > 0 && use.line == result.remainingUses[i - 1].line && use.className == result.remainingUses[i - 1].className)
            continue;
        work.notes << unitName + QStringLiteral(", line %1: ").arg(use.line) + DecodeText(use.className)
                          + QStringLiteral(" is still named here");
    }
    for (const AddedUnit& added : result.added)
        work.notes << unitName + QStringLiteral(", line %1: ").arg(added.line) + DecodeText(added.unit)
                          + QStringLiteral(" added: it declares ")
                          + DecodeText(added.forClass.empty() ? std::string("the new class") : added.forClass);
    for (const UnitNotNamed& missing : result.notNamed)
        work.notes << unitName + QStringLiteral(", line %1: ").arg(missing.line) + QStringLiteral("the unit that declares ")
                          + DecodeText(missing.forClass) + QStringLiteral(" is not named here; name it, or the unit will not compile");
    for (const UnitReference& reference : result.mayBeUnneeded) {
        // Without the name of a unit there is no line to point at, so the note speaks of the class
        // alone.
        if (reference.unit.empty())
            work.notes << unitName + QStringLiteral(": the form holds no ") + DecodeText(reference.forClass)
                              + QStringLiteral(" any more; the unit that declares it may no longer be needed");
        else
            work.notes << unitName + QStringLiteral(", line %1: ").arg(reference.line) + DecodeText(reference.unit)
                              + QStringLiteral(" may no longer be needed: the form holds no ") + DecodeText(reference.forClass)
                              + QStringLiteral(" any more");
    }
    return work;
}

// The preview shown in the dialog: old lines with a minus, new ones with a plus, then what happens
// to the unit, then the notes.
QString TForm1::ChangesText(const ReplacementWork& work) const
{
    constexpr int ShownChanges = 2000;
    QStringList lines;
    const auto shown = [this](std::string_view bytes) { return DecodeText(bytes, Rich1->Encoding()); };
    int count = 0;
    for (const LineEdit& edit : work.form.edits) {
        const QString number = QString::number(edit.line + 1).rightJustified(6);
        // The limit counts edits and not the lines shown for them. Counting goes on past it, so
        // that 2300 edits end with "… and 300 more changed lines".
        if (count++ < ShownChanges) {
            lines << number + QStringLiteral(" - ") + shown(document.Lines()[edit.line]);
            for (const std::string& becomes : edit.becomes)
                lines << number + QStringLiteral(" + ") + shown(becomes);
        }
    }
    if (count > ShownChanges)
        lines << QStringLiteral("… and %1 more changed lines").arg(count - ShownChanges);
    if (work.unit) {
        const std::size_t retyped = work.form.objects.size();
        lines << QString() << QStringLiteral("%1 follows: the fields of the %2 objects retyped")
                                  .arg(FileNameOnly(unit.FileName()))
                                  .arg(retyped);
    }
    for (const QString& note : work.notes)
        lines << note;
    return lines.join(QLatin1Char('\n'));
}

// The rules a mapping file the user chooses gives for OldClass, into the
// dialog; or, in the dialog, why it gives none.
void TForm1::TakeRulesFromMapFile(ReplaceClassDialog& dialog, const std::string& oldClass)
{
    // The dialog is the parent here, so the file dialog opens above it and not behind it.
    const std::optional<std::string> fileName = desktop->OpenFileName(&dialog, std::string());
    if (!fileName)
        return;
    const QString shown = QFile::decodeName(QByteArray::fromStdString(*fileName));
    std::vector<MapItem> items;
    const MapFileStatus status = ReadMapFile(*fileName, items);
    if (!status.ok()) {
        // Problems are shown within the dialog, with file, line and reason, so the rules typed so
        // far stay and the user can pick another file.
        dialog.ShowMapProblem(QStringLiteral("%1:%2: %3").arg(shown).arg(status.line).arg(QString::fromStdString(status.reason)));
        return;
    }
    // The first pair for the class wins, compared without regard to case; later ones are not
    // looked at.
    for (const ClassPair& pair : PairsFromMap(items, std::nullopt)) {
        if (SameIgnoringCase(pair.oldClass, oldClass)) {
            dialog.FillFrom(pair.rules);
            return;
        }
    }
    dialog.ShowMapProblem(QStringLiteral("%1 maps no %2 to another class.").arg(shown, DecodeText(oldClass)));
}

// Asks for the new class with a live preview, then replaces. The document changes only after the
// dialog was accepted and a plan made anew from its final rules.
void TForm1::ReplaceClassClick()
{
    Handle([this] {
        const std::vector<std::size_t> headers = MenuObjects();
        if (headers.empty())
            return;
        const MemoryOutline& entries = document.Outline();
        // A view into the outline and not a copy, so it must not be used once the text is replaced
        // further down; the handler for the mapping file copies it into a string.
        const std::string_view firstClass = entries.Class(entries.EntryAtLine(headers.front() + 1));
        const QString chosen = headers.size() == 1
                                   ? DecodeText(entries.Label(entries.EntryAtLine(headers.front() + 1)))
                                   : QStringLiteral("%1 objects, the first of class %2").arg(headers.size()).arg(DecodeText(firstClass));
        ReplaceClassDialog dialog(chosen, Rich1->Encoding(), this);
        // Runs with each change in the dialog. Incomplete rules leave the preview as it is; a plan
        // that fails shows its reason, and false is passed with it. The captured locals outlive
        // the dialog's own event loop, so references to them hold.
        connect(&dialog, &ReplaceClassDialog::rulesChanged, &dialog, [&] {
            const std::optional<ReplacementRules> rules = dialog.Rules();
            if (!rules)
                return;
            const ReplacementWork work = PlanReplacement(headers, *rules);
            if (!work.form.ok())
                dialog.ShowChanges(DecodeText(ReplacementFailure(work.form)), false);
            else
                dialog.ShowChanges(ChangesText(work), true);
        });
        connect(&dialog, &ReplaceClassDialog::mapFileWanted, &dialog,
                [&] { TakeRulesFromMapFile(dialog, std::string(firstClass)); });
        if (!desktop->RunDialog(dialog))
            return;
        const std::optional<ReplacementRules> rules = dialog.Rules();
        if (!rules)
            return;
        // Planned again instead of taken from the preview, so what is applied comes from the rules
        // as they stood at the end.
        ReplacementWork work = PlanReplacement(headers, *rules);
        if (!work.form.ok())
            throw std::runtime_error(ReplacementFailure(work.form));
        // Nothing would change, so no step is made: an empty one would be an undo that does
        // nothing.
        if (work.form.edits.empty())
            return;
        // Leads to TextReplaced, which drops the marks and the outline of the old text. The
        // entries looked at above are not to be used after this.
        document.ReplaceText(TextWithEdits(document.Lines(), work.form.edits));
        Family.DropUndone(document.StepsInEffect() - 1);
        // The unit gets its step even when it does not change, as null, because UndoClick moves
        // the unit and the document back together.
        unit.Record(work.unit ? &*work.unit : nullptr);
        // Called after the document has made its step, since the notes are kept under the number
        // of that step.
        KeepWarnings({}, {}, work.notes);
        DocumentStateChanged();
        // Comes last, since the changes above clear the status bar.
        Say(QStringLiteral("Replaced %1 objects with %2").arg(work.form.objects.size()).arg(DecodeText(rules->newClass)));
    });
}

// Begins with file and line as compilers do, such as "Main.dfm:12: ", followed by what is wrong
// with that line.
std::string TForm1::ReplacementFailure(const ClassReplacement& plan) const
{
    const std::string where = document.FileName() + ":" + std::to_string(plan.errorLine) + ": ";
    if (plan.failure == ClearFailure::LookAlike)
        return where + "this line looks like a block line but is not written as one; nothing was replaced";
    return where + "an object to replace has no closing end; nothing was replaced";
}

FamilyPlan TForm1::PlanFamily(const std::vector<std::size_t>& headers, const RemovalOptions& options)
{
    // When nothing marked can live on in another form, as when only the root is marked, the
    // project is not read at all and the options pass through unchanged.
    if (!MayReachFamily(document.Outline(), headers)) {
        FamilyPlan plan;
        plan.ownOptions = options;
        return plan;
    }
    // Reading a project can take a while, so it is done once and kept. SaveOver drops it after a
    // save and DocumentReset for another form.
    if (!Project) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        Project = FormProject::Read(FindProjectFolder(document.FileName()));
        QApplication::restoreOverrideCursor();
    }
    return PlanFamilyRemoval(document, headers, options, *Project);
}

// Turns a family plan into rows for the warnings list. A row with a line leads to it in this form,
// a row with a place in words is said in the status bar, and a row with neither does nothing when
// clicked.
std::vector<TForm1::ListedLine> TForm1::FamilyLines(const FamilyPlan& plan) const
{
    std::vector<ListedLine> lines;
    // A folder the project walk could not list may hold a form it missed.
    for (const std::string& problem : plan.projectProblems)
        lines.push_back({DecodeText("the project's folder " + problem), std::nullopt, {}});
    // Taken by value, since the file name in it is shortened for display and the plan must keep
    // the full one.
    for (InheritedClear clear : plan.inheritedClears) {
        clear.fromFile = FileNameOnly(clear.fromFile).toStdString();
        lines.push_back({DecodeText("line " + std::to_string(clear.header + 1) + ": " + InheritedClearText(clear)), clear.header, {}});
    }
    QStringList reached;
    for (const FamilyMember& member : plan.members) {
        // A related form may be part of the plan without losing anything, for example only for its
        // notes; it is not counted among those reached.
        if (!member.removal.changes->empty())
            reached << FileNameOnly(member.form->FileName());
    }
    if (!reached.isEmpty())
        lines.push_back({QStringLiteral("also removed from %1 descendant form%2: %3")
                             .arg(reached.size())
                             .arg(reached.size() == 1 ? QString() : QStringLiteral("s"))
                             .arg(reached.join(QStringLiteral(", "))),
                         std::nullopt, {}});
    const std::string ancestor = FileNameOnly(document.FileName()).toStdString();
    for (const FamilyMember& member : plan.members) {
        const QString name = FileNameOnly(member.form->FileName());
        // A place in another form has no line to show in this window, so the row carries the full
        // file name and line in words for the status bar.
        const auto row = [&](std::size_t line, const std::string& text) {
            lines.push_back({name + QStringLiteral(", line %1: ").arg(line + 1) + DecodeText(text), std::nullopt,
                             QStringLiteral("In another form: ") + DecodeText(member.form->FileName())
                                 + QStringLiteral(", line %1").arg(line + 1)});
        };
        for (const FamilyBlock& block : member.blocks)
            row(block.header, FamilyNoteText(block, ancestor));
        for (const RemovalWarning& warning : member.removal.warnings)
            row(warning.line, RemovalWarningText(warning));
    }
    return lines;
}

QStringList TForm1::FamilyNames() const
{
    QStringList names;
    for (const FormDocument* form : Family.Modified())
        names << FileNameOnly(form->FileName());
    return names;
}

// Asks only when the form's root object is among the marked ones; any other choice gives true
// without a question. Having found a root, it returns the user's answer at once.
bool TForm1::ConfirmRootClear()
{
    const MemoryOutline& entries = document.Outline();
    for (std::size_t header : MarkedHeaders) {
        const Outline::Entry entry = entries.EntryAtLine(header + 1);
        if (entry == Outline::NoEntry || entries.Parent(entry) != Outline::NoEntry)
            continue;
        // An unnamed root is spoken of by its class, so the question does not show a gap.
        const std::string name = entries.Name(entry).empty() ? std::string(entries.Class(entry)) : std::string(entries.Name(entry));
        return desktop->Confirm(this, DecodeText("Clear the form object " + name + "? Its children become top-level objects."),
                                QStringLiteral("Clear"));
    }
    return true;
}

// The unit's step goes with the document's.
void TForm1::UndoClick()
{
    Handle([this] {
        if (!document.CanUndo())
            return;
        // The number of the step to be undone, read before the document moves: with 3 steps in
        // effect it is 3. The document goes last, since its Undo makes the window read the state
        // of the unit and the family.
        Family.Undo(document.StepsInEffect());
        unit.Undo();
        document.Undo();
    });
}

void TForm1::RedoClick()
{
    Handle([this] {
        if (!document.CanRedo())
            return;
        // The step about to come back is the one after those in effect: with 2 in effect it is 3.
        // As in an undo, the document goes last.
        Family.Redo(document.StepsInEffect() + 1);
        unit.Redo();
        document.Redo();
    });
}

// The colours of changed lines: red for a line cleared, yellow for one
// changed otherwise, and none for a line an undo gave back.
void TForm1::Recolour(const std::vector<std::size_t>& lines, ChangeCause cause)
{
    if (lines.empty() || document.Lines().empty())
        return;
    const ViewKept view(*Rich1);
    // Lines given back by an undo take the window's own colours, so they look as if never touched.
    // A redo is coloured like the first edit.
    if (cause == ChangeCause::Undo) {
        Rich1->ColourLines(lines, ResolveColour(*Rich1, clWindowText), ResolveColour(*Rich1, clWindow));
    } else {
        std::vector<std::size_t> cleared;
        std::vector<std::size_t> changed;
        // Sorted by what the line holds now: blank lines were cleared, the others changed. Each
        // group is then coloured in one call.
        for (std::size_t line : lines)
            (Trim(document.Lines()[line]).empty() ? cleared : changed).push_back(line);
        Rich1->ColourLines(cleared, ResolveColour(*Rich1, clWhite), ResolveColour(*Rich1, clRed));
        Rich1->ColourLines(changed, ResolveColour(*Rich1, clBlack), ResolveColour(*Rich1, clLightYellow));
    }
    // The caret where colouring line by line left it: at the last one.
    Rich1->SetSelStart(Rich1->LineStart(std::min(lines.back(), document.Lines().size() - 1)));
}

// Offers the last search again and starts at the beginning of the selection, so that a match lying
// there is found once more. FindNextClick starts behind it.
void TForm1::FindClick()
{
    const std::optional<QString> text = desktop->AskText(this, QStringLiteral("Find"), QStringLiteral("Text to find:"), LastSearch);
    if (!text || text->isEmpty())
        return;
    LastSearch = *text;
    FindFrom(Rich1->SelStart());
}

void TForm1::FindNextClick()
{
    // Without an earlier search, F3 asks for the text first, as Ctrl+F does.
    if (LastSearch.isEmpty())
        return FindClick();
    // After a match at byte 100 of 5 bytes, the search goes on at 105. From 100 it would find the
    // same match again and again.
    FindFrom(Rich1->SelStart() + Rich1->SelLength());
}

void TForm1::FindFrom(std::size_t position)
{
    // The text is searched as bytes, in the encoding it is shown in.
    const QByteArray needle = EncodeText(LastSearch, Rich1->Encoding());
    // Both the start and the result are byte offsets in the whole text, not positions within a
    // line.
    const std::optional<std::size_t> found
        = FindInLines(document.Lines(), std::string_view(needle.constData(), static_cast<std::size_t>(needle.size())),
                      position);
    if (!found) {
        desktop->ShowMessage(this, QStringLiteral("Cannot find \"%1\".").arg(LastSearch));
        return;
    }
    const std::size_t line = document.Lines().LineAt(*found);
    ScrollToLine(*Rich1, document.Lines().size(), line);
    Rich1->SetCurrentLine(line);
    // The start and the length are set after the current line, so the match is what stays
    // selected. The length is that of the encoded text, since the view counts bytes.
    Rich1->SetSelStart(*found);
    Rich1->SetSelLength(static_cast<std::size_t>(needle.size()));
    Rich1->setFocus();
}

void TForm1::GoToLineClick()
{
    if (!document.IsLoaded())
        return;
    const std::optional<QString> text = desktop->AskText(
        this, QStringLiteral("Go to line"), QStringLiteral("Line (1 to %1):").arg(document.Lines().size()), QString());
    if (!text)
        return;
    bool number = false;
    const qulonglong line = text->trimmed().toULongLong(&number);
    if (!number || line == 0 || line > document.Lines().size()) {
        desktop->ShowError(this, QStringLiteral("'%1' is not a line of this form.").arg(text->trimmed()));
        return;
    }
    ShowLine(static_cast<std::size_t>(line - 1));
    Rich1->setFocus();
}

// The line is an index from 0 and has to be within the text; GoToLineClick and lstWarningsClick
// test that first.
void TForm1::ShowLine(std::size_t line)
{
    ScrollToLine(*Rich1, document.Lines().size(), line);
    Rich1->SetCurrentLine(line);
    Rich1->SetSelStart(Rich1->LineStart(line));
    // Last, because placing the caret may have scrolled the text sideways.
    Rich1->horizontalScrollBar()->setValue(0);
}

void TForm1::KeepWarnings(std::vector<RemovalWarning> warnings, std::vector<UnitWarning> unitWarnings, QStringList notes,
                          std::vector<ListedLine> family)
{
    // The number of the step just made, so this has to be called after the document changed. Say
    // steps 1 to 3 had warnings and two were undone: a new edit is step 2, the old entries 2 and 3
    // go, and its own warnings are kept under 2.
    const std::size_t step = document.StepsInEffect();
    // A new edit drops the edits undone, and their warnings with them.
    WarningsOfEdits.erase(WarningsOfEdits.lower_bound(step), WarningsOfEdits.end());
    // A step without anything to tell gets no entry; the map may have gaps between its step
    // numbers.
    if (!warnings.empty() || !unitWarnings.empty() || !notes.isEmpty() || !family.empty())
        WarningsOfEdits[step] = EditWarnings{std::move(warnings), std::move(unitWarnings), std::move(notes), std::move(family)};
    ShowWarnings();
}

// The form's warnings count lines from 0, so 1 is added for display.
QString TForm1::WarningLine(const RemovalWarning& warning) const
{
    return DecodeText("line " + std::to_string(warning.line + 1) + ": " + RemovalWarningText(warning));
}

// The unit's warnings carry the line as it is shown, so nothing is added here. The name comes from
// the unit or its source file, whichever the warning is about.
QString TForm1::WarningLine(const UnitWarning& warning) const
{
    const std::string file = warning.file == UnitWarningFile::Unit ? unit.FileName() : unit.SourceFileName();
    return FileNameOnly(file) + QStringLiteral(", line %1: ").arg(warning.line) + DecodeText(UnitWarningText(warning));
}

// The whole list as text, for copying and saving, without the limit the window has. It goes
// through the same sources in the same order as ShowWarnings; a new kind of row has to be added to
// both.
QStringList TForm1::WarningLines() const
{
    QStringList lines;
    for (const ListedLine& row : CheckRows)
        lines << row.text;
    // Steps up to the ones in effect. With 2 of 3 steps in effect, the entries 1 and 2 are listed,
    // while 3 is kept aside for a redo.
    const auto inEffect = WarningsOfEdits.upper_bound(document.StepsInEffect());
    for (auto edit = WarningsOfEdits.begin(); edit != inEffect; ++edit) {
        for (const RemovalWarning& warning : edit->second.form)
            lines << WarningLine(warning);
        for (const ListedLine& row : edit->second.family)
            lines << row.text;
        for (const UnitWarning& warning : edit->second.unit)
            lines << WarningLine(warning);
        lines << edit->second.notes;
    }
    return lines;
}

void TForm1::ShowWarnings()
{
    // A list of tens of thousands of rows helps nobody and costs a second:
    // the first ones are shown, with a row that says how many more there
    // are, and the menu copies or saves them all.
    lstWarnings->clear();
    // Counts every warning, while only the first 1000 become rows, so the last row can tell how
    // many are not shown.
    std::size_t count = 0;
    for (const ListedLine& row : CheckRows) {
        if (count++ < ShownWarnings)
            AddListedLine(row);
    }
    const auto inEffect = WarningsOfEdits.upper_bound(document.StepsInEffect());
    for (auto edit = WarningsOfEdits.begin(); edit != inEffect; ++edit) {
        for (const RemovalWarning& warning : edit->second.form) {
            if (count++ < ShownWarnings) {
                auto* item = new QListWidgetItem(WarningLine(warning), lstWarnings);
                // Three roles tell a click what a row is about: UserRole holds a line of this form
                // counted from 0, the one after it a place in the unit, and the one after that a
                // place given in words. lstWarningsClick tests them.
                item->setData(Qt::UserRole, QVariant::fromValue<qulonglong>(warning.line));
            }
        }
        for (const ListedLine& row : edit->second.family) {
            if (count++ < ShownWarnings)
                AddListedLine(row);
        }
        // The unit's: named by file and line; a click opens nothing.
        for (const UnitWarning& warning : edit->second.unit) {
            if (count++ < ShownWarnings) {
                const std::string file = warning.file == UnitWarningFile::Unit ? unit.FileName() : unit.SourceFileName();
                auto* item = new QListWidgetItem(WarningLine(warning), lstWarnings);
                item->setData(Qt::UserRole + 1, DecodeText(file) + QStringLiteral(", line %1").arg(warning.line));
            }
        }
        for (const QString& note : edit->second.notes) {
            if (count++ < ShownWarnings)
                new QListWidgetItem(note, lstWarnings);
        }
    }
    // With 1200 warnings, 1000 rows are shown and this one says "… and 200 more warnings".
    if (count > ShownWarnings)
        new QListWidgetItem(QStringLiteral("… and %1 more warnings (right-click to copy or save them all)").arg(count - ShownWarnings),
                            lstWarnings);
    const bool shown = count > 0;
    // The height is set only when the list appears. Doing it at each update would undo a size the
    // user has dragged since.
    if (shown && !lstWarnings->isVisible()) {
        lstWarnings->show();
        const int height = LoadPaneSize(WarningsPane, WarningsHeight);
        splText->setSizes({std::max(1, splText->height() - height), height});
    } else if (!shown) {
        lstWarnings->hide();
    }
}

void TForm1::AddListedLine(const ListedLine& row)
{
    // An item made with the list as its parent is added to it at once and belongs to it; clear()
    // deletes it.
    auto* item = new QListWidgetItem(row.text, lstWarnings);
    if (row.line)
        item->setData(Qt::UserRole, QVariant::fromValue<qulonglong>(*row.line));
    else if (!row.where.isEmpty())
        item->setData(Qt::UserRole + 2, row.where);
}

void TForm1::lstWarningsContextMenu(const QPoint& position)
{
    if (lstWarnings->count() > 0)
        warningsMenu->popup(lstWarnings->viewport()->mapToGlobal(position));
}

void TForm1::CopyWarningsClick()
{
    QApplication::clipboard()->setText(WarningLines().join(QLatin1Char('\n')) + QLatin1Char('\n'));
}

void TForm1::SaveWarningsClick()
{
    Handle([this] {
        const std::optional<std::string> fileName = desktop->SaveFileName(this, document.FileName() + ".warnings.txt");
        if (!fileName)
            return;
        // Writes to a temporary file that takes the target's place only in commit, so an earlier
        // file of that name stays whole if writing fails. Opening, a short write and the commit
        // are all tested, and the error goes to the user through Handle.
        QSaveFile file(QFile::decodeName(QByteArray::fromStdString(*fileName)));
        const QByteArray text = (WarningLines().join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8();
        if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size() || !file.commit())
            throw std::runtime_error(*fileName + " can not be written: " + file.errorString().toStdString());
        Say(QStringLiteral("Saved the warnings as ") + DecodeText(*fileName));
    });
}

void TForm1::lstWarningsClick(QListWidgetItem* item)
{
    // The places outside this form are tested first: they are only said in the status bar. Rows
    // with no data at all, such as notes and summaries, do nothing.
    if (item->data(Qt::UserRole + 1).isValid()) {
        Say(QStringLiteral("In the unit: ") + item->data(Qt::UserRole + 1).toString());
        return;
    }
    if (item->data(Qt::UserRole + 2).isValid()) {
        Say(item->data(Qt::UserRole + 2).toString());
        return;
    }
    if (!item->data(Qt::UserRole).isValid())
        return;
    const auto line = static_cast<std::size_t>(item->data(Qt::UserRole).toULongLong());
    // The warnings of earlier edits stay when a class replacement makes the text anew, so a kept
    // line may lie past the end by now.
    if (line >= document.Lines().size())
        return;
    ShowLine(line);
    Rich1->SetSelLength(document.Lines()[line].size());
    // Selecting a long line to its end may scroll sideways; this goes back to where the line
    // begins.
    Rich1->horizontalScrollBar()->setValue(0);
}

// The check reads the form and its unit as they are in the window, edits
// and all: what a save would write.
void TForm1::CheckClick()
{
    Handle([this] {
        if (!document.IsLoaded())
            return;
        const std::string& fileName = document.FileName();
        // Stays empty without a unit, and the form is then checked by itself. The unit's text
        // comes from memory, with its unsaved steps.
        std::optional<UnitText> unitText;
        if (unit.Found())
            unitText = UnitText{unit.FileName(), unit.Text(), FindUnitBeside(fileName).language};
        // Counts as binary only if it was read as one and will be saved as one. The git attributes
        // are read only then; a binary form to be saved as text is checked as text.
        const bool binary = document.IsBinary() && document.SaveFormat() == FormFormat::Binary;
        const std::vector<CheckFinding> findings = CheckOneForm(fileName, document.Lines(), unitText, CheckRules{}, binary,
                                                                binary ? ReadGitTextAttributes(fileName) : GitTextAttributes{});
        const std::string shownForm = FileNameOnly(fileName).toStdString();
        std::size_t errors = 0;
        std::vector<ListedLine> rows;
        for (const CheckFinding& finding : findings) {
            const bool error = LevelOf(finding.kind) == FindingLevel::Error;
            errors += error ? 1 : 0;
            const std::string said = (error ? "error: " : "warning: ") + FindingText(finding, shownForm);
            if (finding.file == fileName) {
                // Findings count lines from 1 and the row's line from 0, so 1 is taken off for the
                // click, while the text keeps the number as it is.
                rows.push_back({DecodeText("line " + std::to_string(finding.line) + ": " + said), finding.line - 1, {}});
            } else {
                // The unit's: the window shows only the form.
                const QString where = DecodeText(finding.file) + QStringLiteral(", line %1").arg(finding.line);
                rows.push_back({FileNameOnly(finding.file) + QStringLiteral(", line %1: ").arg(finding.line) + DecodeText(said),
                                std::nullopt, QStringLiteral("In the unit: ") + where});
            }
        }
        QString summary = QStringLiteral("Check of ") + FileNameOnly(fileName);
        if (unit.Found())
            summary += QStringLiteral(" and ") + FileNameOnly(unit.FileName());
        // Reads for example ": 1 error, 2 warnings". The warnings are the findings that are not
        // errors.
        summary += findings.empty() ? QStringLiteral(": nothing found")
                                    : QStringLiteral(": %1, %2").arg(Counted(errors, "error"), Counted(findings.size() - errors, "warning"));
        // The summary is the first row, so the list is never empty after a check and appears even
        // when nothing was found.
        rows.insert(rows.begin(), ListedLine{summary, std::nullopt, {}});
        CheckRows = std::move(rows);
        ShowWarnings();
        Say(summary);
    });
}

void TForm1::chkKeepPlaceClick(bool checked)
{
    SaveKeepPlace(checked);
}

void TForm1::chkUpdateUnitClick(bool checked)
{
    SaveUpdateUnit(checked);
}

// Also called when DocumentStateChanged sets the box; it then only repeats the format the document
// already has.
void TForm1::chkSaveAsTextClick(bool checked)
{
    document.SetSaveFormat(checked ? FormFormat::Text : FormFormat::Binary);
}

void TForm1::BitBtn2Click()
{
    if (BitBtn2->isEnabled())
        SaveForm();
}

// Ctrl+S saves only what the button would, but in place.
void TForm1::SaveInPlaceClick()
{
    if (BitBtn2->isEnabled())
        SaveInPlace();
}

void TForm1::SaveAsClick()
{
    // Unlike Ctrl+S, this does not ask whether there is anything to save, so an unchanged form can
    // be written under another name.
    SaveForm();
}

// Returns true only if the file was written. A failure is shown by Handle and leaves the flag
// false, as does a refused overwrite, and FormCloseQuery then keeps the form open.
bool TForm1::SaveInPlace()
{
    if (!document.IsLoaded())
        return false;
    bool saved = false;
    Handle([this, &saved] {
        const std::string fileName = document.FileName();
        SaveNotes notes;
        if (!SaveOver(fileName, notes))
            return;
        saved = true;
        ReportSavedInPlace(fileName, notes);
    });
    return saved;
}

bool TForm1::SaveForm()
{
    if (!document.IsLoaded())
        return false;
    bool saved = false;
    Handle([this, &saved] {
        // No name means the dialog was cancelled; that counts as not saved and is not reported.
        const std::optional<std::string> fileName = desktop->SaveFileName(this, AbsoluteName(document.FileName()));
        SaveNotes notes;
        if (!fileName || !SaveOver(*fileName, notes))
            return;
        saved = true;
        ReportSaved(*fileName, notes);
    });
    return saved;
}

// False when the user chose to keep the file another program changed.
bool TForm1::SaveOver(const std::string& fileName, SaveNotes& notes)
{
    // Saved over its own file, the form takes its changed unit and family
    // along.
    const std::optional<FileStamp> target = StampOf(fileName);
    // The same device and inode mean the same file even under another name, such as through a
    // link. The name is compared too, for a file that has been deleted meanwhile and so has no
    // stamp.
    const bool ownFile = (target && target->device == document.Stamp().device && target->inode == document.Stamp().inode)
                         || fileName == document.FileName();
    // ReportSaved and ReportSavedInPlace name these forms, so the ones from an earlier save must
    // not linger.
    FamilySaved.clear();
    // Saved under another name, the form goes alone: the related forms belong to the original file
    // and keep their changes unsaved.
    const bool saved = ownFile && Family.AnyModified() ? SaveWithFamily(fileName, notes, ownFile)
                                                       : SaveFormOver(fileName, notes, ownFile);
    // Saves replace files: the project is read anew when a clear needs it.
    if (saved)
        Project.reset();
    return saved;
}

// Saves the form and the related forms changed with it, through Family.Save, which is handed the
// saving of the form itself as a function. Returns false if the user chose to keep a file, and
// throws on other failures.
bool TForm1::SaveWithFamily(const std::string& fileName, SaveNotes& notes, bool ownFile)
{
    Family.ForEachForm([this](FormDocument& form) { ApplySaveOptionsTo(form); });
    // Taken before the save, since the names come from the forms that are modified now.
    const QStringList names = FamilyNames();
    std::string formFailure;
    try {
        Family.Save(
            [&] {
                try {
                    return SaveFormOver(fileName, notes, ownFile);
                } catch (const std::exception& error) {
                    // The function can only answer yes or no to the family's save, so the reason
                    // is kept here and put back into the message below.
                    formFailure = error.what();
                    return false;
                }
            },
            &notes);
    } catch (const FamilySaveError& error) {
        // No failure of the form and no file named: nothing went wrong, the user declined to
        // overwrite. That deserves a line in the status bar and not an error.
        if (formFailure.empty() && error.FileName().empty()) {
            // The user kept a file another program changed.
            Say(QStringLiteral("Not saved. ") + DecodeText(error.what()));
            return false;
        }
        throw std::runtime_error(formFailure.empty() ? std::string(error.what()) : formFailure + " " + error.what());
    }
    FamilySaved = names;
    DocumentStateChanged();
    return true;
}

bool TForm1::SaveFormOver(const std::string& fileName, SaveNotes& notes, bool ownFile)
{
    // The unit is written only together with the form's own file. A copy under another name leaves
    // the unit with its unsaved changes.
    if (unit.IsModified() && ownFile)
        return SaveWithUnit();
    // The document refuses to save over its own file once another program
    // changed it; the user may then agree to overwrite the version found.
    std::optional<FileStamp> agreed;
    bool asked = false;
    // The first pass saves plainly. If the file was changed meanwhile, its stamp is taken, the
    // user is asked, and the next pass replaces only that version. The stamp is taken before the
    // question, so a change made while it stands open raises the error again and leads to a new
    // question.
    for (;;) {
        try {
            if (asked)
                document.SaveReplacing(fileName, agreed, &notes);
            else
                document.Save(fileName, &notes);
            return true;
        } catch (const FileChangedError&) {
            // Changed since it was read, or again during the question.
            agreed = StampOf(fileName);
            asked = true;
            if (!ConfirmOverwrite(fileName))
                return false;
        }
    }
}

// Writes the form and its unit as a pair. Both questions are asked before anything is written, so
// a refusal at the second leaves the first file untouched too.
bool TForm1::SaveWithUnit()
{
    // Each file another program changed is asked about, as a form alone is.
    std::optional<FileStamp> formAgreed;
    if (document.ChangedOnDisk()) {
        if (!ConfirmOverwrite(document.FileName()))
            return false;
        formAgreed = StampOf(document.FileName());
    }
    FileStamp unitStamp = unit.Stamp();
    if (unit.ChangedOnDisk()) {
        if (!ConfirmOverwrite(unit.FileName()))
            return false;
        // If the unit's file is gone by now there is no new stamp, and the one from reading stays.
        if (const std::optional<FileStamp> found = StampOf(unit.FileName()))
            unitStamp = *found;
    }
    try {
        // The unit takes over what the save returns, so that it counts as saved and later changes
        // on disk are measured against the new file.
        unit.Saved(SaveFormWithUnit(document, {unit.FileName(), unit.Text(), unitStamp}, nullptr, formAgreed));
    } catch (const PairSaveError& e) {
        // Passed on as a std::runtime_error, which both Handle and the catch in SaveWithFamily
        // take.
        throw std::runtime_error(e.what());
    }
    DocumentStateChanged();
    return true;
}

bool TForm1::ConfirmOverwrite(const std::string& fileName)
{
    return desktop->Confirm(this, DecodeText(fileName + " has changed on disk since it was opened. Overwrite it?"),
                            QStringLiteral("Overwrite"));
}

void TForm1::ReportSaved(const std::string& fileName, const SaveNotes& notes)
{
    QString message = QString::fromUtf8(SavedMessage);
    // When no file manager could show the file, the message gives its whole name instead, so the
    // user still learns where it went.
    if (!desktop->ShowInFileManager(fileName))
        message += QLatin1Char('\n') + DecodeText(AbsoluteName(fileName));
    // What an interrupted save left beside the file, kept for the user.
    for (const std::string& leftover : notes.leftovers)
        message += QLatin1Char('\n') + DecodeText(fileName + ": " + InterruptedSaveNote(leftover));
    for (const std::string& file : notes.madeWritable)
        message += QLatin1Char('\n') + DecodeText(file + ": " + MadeWritableNote());
    if (!FamilySaved.isEmpty())
        message += QStringLiteral("\nAlso saved, each with its backup: ") + FamilySaved.join(QStringLiteral(", "));
    desktop->ShowMessage(this, message);
    ShowFinishedSaves();
}

// The report for Ctrl+S: a line in the status bar instead of a message to close. Only the first
// leftover fits there; the full list follows in a message of its own.
void TForm1::ReportSavedInPlace(const std::string& fileName, const SaveNotes& notes)
{
    // Both names are put in by one arg call, so a "%2" within the first file name is not taken for
    // a place to fill. The backup is looked up after the save, when the newest one exists.
    QString message = QStringLiteral("Saved %1; the previous version is %2")
                          .arg(FileNameOnly(fileName), FileNameOnly(LatestBackup(fileName, document.BackupStyleUsed())));
    if (!FamilySaved.isEmpty())
        message += QStringLiteral("; also saved %1, each with its backup").arg(Counted(FamilySaved.size(), "descendant form"));
    if (!notes.leftovers.empty())
        message += QStringLiteral("; ") + DecodeText(InterruptedSaveNote(notes.leftovers.front()));
    if (!notes.madeWritable.empty())
        message += QStringLiteral("; ") + DecodeText(MadeWritableNote());
    Say(message);
    ShowFinishedSaves();
    // What an interrupted save left is worth more than a line that goes.
    if (!notes.leftovers.empty()) {
        QString leftovers;
        for (const std::string& leftover : notes.leftovers)
            leftovers += DecodeText(fileName + ": " + InterruptedSaveNote(leftover)) + QLatin1Char('\n');
        desktop->ShowMessage(this, leftovers.trimmed());
    }
}

void TForm1::closeEvent(QCloseEvent* event)
{
    // Closing would destroy the window and its document while the other thread still uses them.
    if (Working) {
        event->ignore();  // a clear is still at work on the form
        return;
    }
    if (!FormCloseQuery()) {
        event->ignore();
        return;
    }
    // Stored only when the window does close, after the question about unsaved changes was
    // answered.
    SaveWindowGeometry(saveGeometry());
    event->accept();
}

// Tells whether the present form may be let go: true if nothing is unsaved, if the save succeeded
// or if the changes are to be thrown away. Both closing and opening another form ask here first.
bool TForm1::FormCloseQuery()
{
    if (!HasUnsavedChanges())
        return true;
    QString question = DecodeText("Save changes to " + document.FileName());
    if (const QStringList family = FamilyNames(); !family.isEmpty())
        question += QStringLiteral(" and to the forms it changed with it: ") + family.join(QStringLiteral(", "));
    switch (desktop->AskToSave(this, question + QLatin1Char('?'))) {
    // A save that fails or is refused gives false, so the form stays open with its changes.
    case SaveChoice::Save: return SaveInPlace();
    case SaveChoice::Discard: return true;
    case SaveChoice::Cancel: return false;
    }
    return false;
}

// The object whose own line this is, chosen in the outline as a click
// there would choose it.
void TForm1::Rich1DoubleClick(std::size_t line)
{
    Handle([this, line] {
        const MemoryOutline& entries = document.Outline();
        // The object holding the line holds the nearest header above it (or
        // is that header's): it is that entry or one of its ancestors.
        Outline::Entry entry = Outline::NoEntry;
        for (std::size_t header = line + 1; header-- > 0 && entry == Outline::NoEntry;)
            entry = entries.EntryAtLine(header + 1);
        // The nearest header above may belong to an object that ended before this line. For a line
        // of the parent below a child's end, the child does not own it, so the search climbs to
        // the parent, which does.
        for (; entry != Outline::NoEntry; entry = entries.Parent(entry)) {
            const std::size_t header = entries.HeaderLine(entry) - 1;
            const OwnLines own = document.OwnLinesOf(header);
            // The object's own lines are searched by halving, which relies on their being in
            // ascending order.
            if (header != line && !std::binary_search(own.lines.begin(), own.lines.end(), line))
                continue;
            const QModelIndex index = outline->IndexOf(entry);
            Tree1->scrollTo(index);
            Tree1->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
            // Setting the current entry marks it already, unless it was chosen before; forcing it
            // brings the colours back in that case too.
            MarkChosen(true);
            // Marking moves the caret and the view to the object's header, so the line that was
            // double-clicked is made current again afterwards.
            Rich1->SetCurrentLine(line);
            return;
        }
    });
}

void TForm1::Rich1MouseDown()
{
    // The press may start a selection: taking the colours off must not move
    // the text away from under the mouse, nor the caret the press placed.
    const ViewKept view(*Rich1);
    // Read before the marks are taken off, since that selects lines and so moves the caret.
    const std::size_t caret = Rich1->SelStart();
    ResetMarks(*Rich1);
    Rich1->SetSelStart(caret);
}
