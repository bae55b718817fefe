#include "Unit1.h"

#include "BlockScan.h"
#include "Desktop.h"
#include "DisplayText.h"
#include "FileDiskTools.h"
#include "FormMessages.h"
#include "FormUnitSave.h"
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
#include <QCheckBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QKeySequence>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QShortcut>
#include <QStatusBar>
#include <QStringEncoder>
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

#include <algorithm>
#include <exception>
#include <map>
#include <new>
#include <stdexcept>

TForm1* Form1 = nullptr;

namespace {

const char* const SavedMessage = "保存完毕!";

QFont CourierNew()
{
    QFont font(QStringLiteral("Courier New"));
    font.setPixelSize(13);
    font.setStyleHint(QFont::Monospace);
    return font;
}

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

std::string AbsoluteName(const std::string& fileName)
{
    if (!fileName.empty() && fileName.front() == '/')
        return fileName;
    return QFile::encodeName(QDir::currentPath()).toStdString() + '/' + fileName;
}

// Colouring a line selects it, and a selection scrolls into view: the view
// is put back afterwards, to move only as the command places it.
class ViewKept {
public:
    explicit ViewKept(TextView& view)
        : view_(view), top_(view.verticalScrollBar()->value()), left_(view.horizontalScrollBar()->value())
    {
    }
    ~ViewKept()
    {
        view_.verticalScrollBar()->setValue(top_);
        view_.horizontalScrollBar()->setValue(left_);
    }
    ViewKept(const ViewKept&) = delete;
    ViewKept& operator=(const ViewKept&) = delete;

private:
    TextView& view_;
    int top_;
    int left_;
};

} // namespace

TForm1::TForm1(std::shared_ptr<Desktop> desktop_, QWidget* parent)
    : QWidget(parent), desktop(desktop_ ? std::move(desktop_) : std::make_shared<QtDesktop>())
{
    setObjectName(QStringLiteral("Form1"));
    setFont(CourierNew());
    setBackgroundRole(QPalette::Button);
    setAutoFillBackground(true);
    CreateComponents();
    LayOut();
    Connect();
    CreateShortcuts();
    setAcceptDrops(true);
    if (const QByteArray geometry = LoadWindowGeometry(); !geometry.isEmpty())
        restoreGeometry(geometry);
    document.AddObserver(this);
    DocumentReset();
}

TForm1::~TForm1()
{
    document.RemoveObserver(this);
    Rich1->ShowLines(nullptr);
    outline->Show(nullptr);
}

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
    actSelectClass = outlineMenu->addAction(QString());
    actSelectClass->setObjectName(QStringLiteral("actSelectClass"));
    actSelectChildren = outlineMenu->addAction(QStringLiteral("Select children"));
    actSelectChildren->setObjectName(QStringLiteral("actSelectChildren"));
    outline = new OutlineModel(this);
    Tree1->setModel(outline);
    Tree1->header()->setStretchLastSection(false);
    Tree1->header()->setSectionResizeMode(QHeaderView::ResizeToContents);

    Rich1 = new TextView(Panel3);
    Rich1->setObjectName(QStringLiteral("Rich1"));
    Rich1->setFont(CourierNew());
    lstWarnings = new QListWidget(Panel3);
    lstWarnings->setObjectName(QStringLiteral("lstWarnings"));
    lstWarnings->setFixedHeight(96);
    lstWarnings->setUniformItemSizes(true);
    lstWarnings->hide();  // until a Clear It has something to say

    btOpen = MakeButton(QStringLiteral("btOpen"), QStringLiteral("Open"), QRect(16, 8, 75, 25), Panel2);
    chkKeepPlace = new QCheckBox(QStringLiteral("Keep children in place"), Panel2);
    chkKeepPlace->setObjectName(QStringLiteral("chkKeepPlace"));
    chkKeepPlace->setGeometry(QRect(216, 8, 200, 25));
    chkKeepPlace->setChecked(LoadKeepPlace());
    BitBtn1 = MakeButton(QStringLiteral("BitBtn1"), QStringLiteral("Clear It"), QRect(424, 8, 97, 25), Panel2);
    BitBtn2 = MakeButton(QStringLiteral("BitBtn2"), QStringLiteral("Save"), QRect(536, 8, 75, 25), Panel2);
    chkSaveAsText = new QCheckBox(QStringLiteral("Save as text"), Panel2);
    chkSaveAsText->setObjectName(QStringLiteral("chkSaveAsText"));

    chkSaveAsText->hide();  // only binary forms have the choice
    chkUpdateUnit = new QCheckBox(QStringLiteral("Update the unit"), Panel2);
    chkUpdateUnit->setObjectName(QStringLiteral("chkUpdateUnit"));
    chkUpdateUnit->setGeometry(QRect(624, 8, chkUpdateUnit->sizeHint().width(), 25));
    chkSaveAsText->setGeometry(QRect(chkUpdateUnit->geometry().right() + 12, 8, chkSaveAsText->sizeHint().width(), 25));
    chkUpdateUnit->setChecked(LoadUpdateUnit());
    StatusBar1 = new QStatusBar(this);
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    StatusBar1->setSizeGripEnabled(false);
}

void TForm1::LayOut()
{
    for (QFrame* pane : {Panel1, Panel3}) {
        auto* fill = new QVBoxLayout(pane);
        fill->setContentsMargins(0, 0, 0, 0);
        fill->setSpacing(0);
    }
    Panel1->layout()->addWidget(edFilter);
    Panel1->layout()->addWidget(Tree1);
    Panel3->layout()->addWidget(Rich1);
    Panel3->layout()->addWidget(lstWarnings);
    Panel1->setFixedWidth(409);
    Panel2->setFixedHeight(41);

    auto* panes = new QHBoxLayout;
    panes->setContentsMargins(0, 0, 0, 0);
    panes->setSpacing(0);
    panes->addWidget(Panel1);
    panes->addWidget(Panel3, 1);
    auto* window = new QVBoxLayout(this);
    window->setContentsMargins(0, 0, 0, 0);
    window->setSpacing(0);
    window->addLayout(panes, 1);
    window->addWidget(Panel2);
    window->addWidget(StatusBar1);

    setTabOrder(edFilter, Tree1);
    setTabOrder(Tree1, btOpen);
    setTabOrder(btOpen, chkKeepPlace);
    setTabOrder(chkKeepPlace, BitBtn1);
    setTabOrder(BitBtn1, BitBtn2);
    setTabOrder(BitBtn2, chkUpdateUnit);
    setTabOrder(chkUpdateUnit, chkSaveAsText);
    setTabOrder(chkSaveAsText, Rich1);

    resize(870, 640);
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

void TForm1::Connect()
{
    connect(btOpen, &QPushButton::clicked, this, &TForm1::btOpenClick);
    connect(Tree1->selectionModel(), &QItemSelectionModel::currentChanged, this, &TForm1::Tree1Change);
    connect(Tree1->selectionModel(), &QItemSelectionModel::selectionChanged, this, &TForm1::Tree1SelectionChange);
    connect(Tree1, &OutlineView::chosenAgain, this, &TForm1::Tree1Click);
    connect(Tree1, &QWidget::customContextMenuRequested, this, &TForm1::Tree1ContextMenu);
    connect(actSelectClass, &QAction::triggered, this, &TForm1::SelectClassClick);
    connect(actSelectChildren, &QAction::triggered, this, &TForm1::SelectChildrenClick);
    connect(edFilter, &QLineEdit::textChanged, this, &TForm1::edFilterChange);
    connect(BitBtn1, &QPushButton::clicked, this, &TForm1::BitBtn1Click);
    connect(BitBtn2, &QPushButton::clicked, this, &TForm1::BitBtn2Click);
    connect(Rich1, &TextView::mousePressed, this, &TForm1::Rich1MouseDown);
    connect(outline, &OutlineModel::fullExpandRequested, Tree1, &OutlineView::ExpandEntries);
    connect(lstWarnings, &QListWidget::itemClicked, this, &TForm1::lstWarningsClick);
    connect(chkKeepPlace, &QCheckBox::toggled, this, &TForm1::chkKeepPlaceClick);
    connect(chkUpdateUnit, &QCheckBox::toggled, this, &TForm1::chkUpdateUnitClick);
    connect(chkSaveAsText, &QCheckBox::toggled, this, &TForm1::chkSaveAsTextClick);
}

void TForm1::CreateShortcuts()
{
    const auto add = [this](const QKeySequence& keys, QWidget* scope, Qt::ShortcutContext context, auto slot) {
        auto* shortcut = new QShortcut(keys, scope);
        shortcut->setContext(context);
        connect(shortcut, &QShortcut::activated, this, slot);
    };
    add(QKeySequence::Open, this, Qt::WindowShortcut, &TForm1::btOpenClick);
    add(QKeySequence::Save, this, Qt::WindowShortcut, &TForm1::BitBtn2Click);
    add(QKeySequence(Qt::CTRL | Qt::Key_Z), this, Qt::WindowShortcut, &TForm1::UndoClick);
    add(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), this, Qt::WindowShortcut, &TForm1::RedoClick);
    add(QKeySequence(Qt::CTRL | Qt::Key_Y), this, Qt::WindowShortcut, &TForm1::RedoClick);
    add(QKeySequence(Qt::CTRL | Qt::Key_G), this, Qt::WindowShortcut, &TForm1::GoToLineClick);
    add(QKeySequence(Qt::Key_F3), this, Qt::WindowShortcut, &TForm1::FindNextClick);
    add(QKeySequence(Qt::CTRL | Qt::Key_F), Rich1, Qt::WidgetWithChildrenShortcut, &TForm1::FindClick);
    add(QKeySequence(Qt::Key_Delete), Tree1, Qt::WidgetShortcut, &TForm1::BitBtn1Click);
    add(QKeySequence(Qt::Key_Space), Tree1, Qt::WidgetShortcut, &TForm1::Tree1Click);
    auto* findInOutline = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_F), Tree1);
    findInOutline->setContext(Qt::WidgetWithChildrenShortcut);
    connect(findInOutline, &QShortcut::activated, edFilter, [this] { edFilter->setFocus(); edFilter->selectAll(); });
    auto* clearFilter = new QShortcut(QKeySequence(Qt::Key_Escape), edFilter);
    clearFilter->setContext(Qt::WidgetShortcut);
    connect(clearFilter, &QShortcut::activated, edFilter, &QLineEdit::clear);
}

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

void TForm1::DocumentReset()
{
    unit.Open(document.IsLoaded() ? document.FileName() : std::string());
    MarkedHeaders.clear();
    MarksShown = false;
    Rich1->ShowLines(&document.Lines());
    outline->Show(&document.Outline());
    ClearedObjects = 0;
    ShowWarnings({});
    if (!edFilter->text().isEmpty())
        edFilterChange(edFilter->text());
    DocumentStateChanged();
}

void TForm1::LinesChanged(const std::vector<std::size_t>& lines, ChangeCause cause)
{
    Rich1->LinesChanged(lines);
    UpdateClearedEntries(lines);
    Recolour(lines, cause);
}

void TForm1::DocumentStateChanged()
{
    UpdateButtons();
    chkSaveAsText->setVisible(document.IsBinary());
    chkSaveAsText->setChecked(document.SaveFormat() == FormFormat::Text);
    UpdateTitle();
    UpdateStatus();
}

// Clear It while objects are marked; Save while there is something to save:
// changes, or a binary form to be saved as text.
void TForm1::UpdateButtons()
{
    BitBtn1->setEnabled(!MarkedHeaders.empty());
    const FormFormat readAs = document.IsBinary() ? FormFormat::Binary : FormFormat::Text;
    BitBtn2->setEnabled(document.IsLoaded() && (document.IsModified() || document.SaveFormat() != readAs));
}

// An entry whose header line is blank now was cleared; an undo brings it back.
void TForm1::UpdateClearedEntries(const std::vector<std::size_t>& lines)
{
    std::vector<std::pair<Outline::Entry, bool>> entries;
    for (std::size_t line : lines) {
        const Outline::Entry entry = document.Outline().EntryAtLine(line + 1);
        if (entry == Outline::NoEntry)
            continue;
        const bool cleared = Trim(document.Lines()[line]).empty();
        if (cleared != outline->IsCleared(entry)) {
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

void TForm1::UpdateStatus()
{
    if (!document.IsLoaded()) {
        StatusBar1->clearMessage();
        return;
    }
    const QString encoding = Rich1->Encoding() == TextEncoding::Utf8 ? QStringLiteral("UTF-8") : QStringLiteral("GB18030");
    QString status = DecodeText(document.FileName()) + QStringLiteral("   %1 lines, %2 objects, %3 cleared   %4")
                                                           .arg(document.Lines().size())
                                                           .arg(document.Outline().size())
                                                           .arg(ClearedObjects)
                                                           .arg(encoding);
    if (document.IsBinary())
        status += QStringLiteral("   binary form file, shown as text");
    if (unit.Found())
        status += QStringLiteral("   unit: ")
                  + QFileInfo(QFile::decodeName(QByteArray::fromStdString(unit.FileName()))).fileName()
                  + (unit.IsModified() ? QStringLiteral("*") : QString());
    StatusBar1->showMessage(status);
}

void TForm1::UpdateTitle()
{
    QString title = QStringLiteral("Tessel v0.1 - objects out, children stay; written by the Tessel team");
    if (document.IsLoaded()) {
        const QString name = QFileInfo(QFile::decodeName(QByteArray::fromStdString(document.FileName()))).fileName();
        title = name + (HasUnsavedChanges() ? QStringLiteral("* — ") : QStringLiteral(" — ")) + title;
    }
    setWindowTitle(title);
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

void TForm1::OpenFile(const std::string& fileName)
{
    Handle([&] { LoadDfm(fileName); });
}

bool TForm1::OpenChosen(const std::string& fileName)
{
    if (!FormCloseQuery())
        return false;
    LoadDfm(fileName);
    if (document.IsLoaded() && document.FileName() == fileName)
        SaveLastFolder(QFileInfo(QFile::decodeName(QByteArray::fromStdString(fileName))).absolutePath());
    return true;
}

void TForm1::dragEnterEvent(QDragEnterEvent* event)
{
    const QList<QUrl> urls = event->mimeData()->urls();
    if (!urls.isEmpty() && urls.constFirst().isLocalFile())
        event->acceptProposedAction();
}

void TForm1::dropEvent(QDropEvent* event)
{
    const QList<QUrl> urls = event->mimeData()->urls();
    if (urls.isEmpty() || !urls.constFirst().isLocalFile())
        return;
    event->acceptProposedAction();
    const std::string fileName = QFile::encodeName(urls.constFirst().toLocalFile()).toStdString();
    Handle([&] { OpenChosen(fileName); });
}

void TForm1::OpenPrepared(PreparedForm&& form)
{
    Handle([&] {
        const std::string fileName = form.fileName;
        const LoadStatus status = document.Adopt(std::move(form));
        if (!status.ok())
            ShowLoadFailure(fileName, status);
    });
}

void TForm1::LoadDfm(const std::string& fileName)
{
    // A failed read leaves the form shown, and where it is saved. Should the
    // new form not fit after the previous one was let go, the window is empty.
    const LoadStatus status = document.Load(fileName);
    if (!status.ok())
        ShowLoadFailure(fileName, status);
}

void TForm1::ShowLoadFailure(const std::string& fileName, const LoadStatus& status)
{
    const std::string message = LoadFailureMessage(fileName, status);
    if (status.failure == LoadFailure::MissingOrBlank)
        desktop->ShowMessage(this, QString::fromUtf8(message.c_str()));
    else
        desktop->ShowError(this, ErrorDisplayText(message));
}

void TForm1::Tree1Change(const QModelIndex&)
{
    Handle([this] { MarkChosen(false); });
}

void TForm1::Tree1SelectionChange()
{
    Handle([this] { MarkChosen(false); });
}

void TForm1::Tree1Click()
{
    Handle([this] { MarkChosen(true); });
}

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
    if (chosen.size() < 2 && Tree1->currentIndex().isValid())
        chosen = {Tree1->currentIndex()};
    return chosen;
}

void TForm1::MarkChosen(bool force)
{
    const std::vector<QModelIndex> chosen = ChosenEntries();
    if (chosen.empty())
        return;
    std::vector<std::size_t> headers;
    for (const QModelIndex& entry : chosen)
        headers.push_back(HeaderOf(entry));
    std::sort(headers.begin(), headers.end());
    headers.erase(std::unique(headers.begin(), headers.end()), headers.end());
    if (!force && MarksShown && headers == MarkedHeaders)
        return;
    {
        const ViewKept view(*Rich1);
        ResetMarks(*Rich1);
        HighlightLines(*Rich1, document.Lines(), document.OwnLinesOf(headers), clWhite, clNavy);
    }
    MarkedHeaders = headers;
    MarksShown = true;
    UpdateButtons();
    const QModelIndex current = Tree1->currentIndex();
    PlaceViewAt(current.isValid() ? HeaderOf(current) : headers.front());
}

void TForm1::Tree1ContextMenu(const QPoint& position)
{
    MenuEntry = Tree1->indexAt(position);
    if (!MenuEntry.isValid())
        return;
    const std::string_view type = document.Outline().Class(OutlineModel::EntryOf(MenuEntry));
    actSelectClass->setText(QStringLiteral("Select all of class ") + DecodeText(type));
    // The class's bytes, compared as tessel-cli's --class compares them.
    actSelectClass->setData(QByteArray(type.data(), static_cast<qsizetype>(type.size())));
    actSelectChildren->setEnabled(outline->rowCount(MenuEntry) > 0);
    outlineMenu->popup(Tree1->viewport()->mapToGlobal(position));
}

void TForm1::SelectClassClick()
{
    const QByteArray type = actSelectClass->data().toByteArray();
    // Siblings next to each other make one range: the selection model
    // compares ranges with ranges, and a class may have many thousand objects.
    std::map<Outline::Entry, std::pair<std::size_t, std::size_t>> runs;  // rows by parent
    QItemSelection selection;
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
        const auto [run, fresh] = runs.try_emplace(entries.Parent(entry), row, row);
        if (fresh)
            continue;
        if (row == run->second.second + 1) {
            run->second.second = row;
        } else {
            select(run->first, run->second);
            run->second = {row, row};
        }
    }
    for (const auto& [parent, rows] : runs)
        select(parent, rows);
    Tree1->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
}

void TForm1::SelectChildrenClick()
{
    if (!MenuEntry.isValid())
        return;
    QItemSelection selection;
    for (int row = 0; row < outline->rowCount(MenuEntry); ++row) {
        const QModelIndex child = outline->index(row, 0, MenuEntry);
        selection.select(child, child);
    }
    Tree1->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
}

void TForm1::edFilterChange(const QString& text)
{
    const std::vector<bool> inSight = EntriesInSight(document.Outline(), text.trimmed());
    Tree1->setUpdatesEnabled(false);
    for (std::size_t e = 0; e < inSight.size(); ++e) {
        const QModelIndex index = outline->IndexOf(static_cast<Outline::Entry>(e));
        Tree1->setRowHidden(index.row(), index.parent(), !inSight[e]);
    }
    Tree1->setUpdatesEnabled(true);
}

void TForm1::PlaceViewAt(std::size_t header)
{
    ScrollToLine(*Rich1, document.Lines().size(), header);
    Rich1->horizontalScrollBar()->setValue(0);  // where the header line starts
}

void TForm1::BitBtn1Click()
{
    Handle([this] {
        if (MarkedHeaders.empty())
            return;
        RemovalOptions options;
        options.keepPlace = chkKeepPlace->isChecked();
        // The unit's change is planned from the form as it is before.
        const bool updateUnit = unit.Found() && chkUpdateUnit->isChecked();
        const UnitPlan plan = updateUnit ? unit.Plan(document, MarkedHeaders) : UnitPlan();
        // Outer objects first: each one's children end up in the nearest
        // surviving ancestor, and with their places added up.
        const RemovalResult removal = document.Remove(MarkedHeaders, options);
        if (!removal.cleared.ok())
            throw std::runtime_error(ClearFailureMessage(removal.cleared));
        if (!removal.changes->empty())
            unit.Record(updateUnit ? &plan : nullptr);
        ShowWarnings(removal.warnings, plan.warnings);
        PlaceViewAt(MarkedHeaders.front());
        DocumentStateChanged();
        // What was marked is gone; an undo brings it back unmarked.
        MarkedHeaders.clear();
        MarksShown = false;
        UpdateButtons();
    });
}

// The unit's step goes with the document's.
void TForm1::UndoClick()
{
    Handle([this] {
        if (!document.CanUndo())
            return;
        unit.Undo();
        document.Undo();
    });
}

void TForm1::RedoClick()
{
    Handle([this] {
        if (!document.CanRedo())
            return;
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
    if (cause == ChangeCause::Undo) {
        Rich1->ColourLines(lines, ResolveColour(*Rich1, clWindowText), ResolveColour(*Rich1, clWindow));
    } else {
        std::vector<std::size_t> cleared;
        std::vector<std::size_t> changed;
        for (std::size_t line : lines)
            (Trim(document.Lines()[line]).empty() ? cleared : changed).push_back(line);
        Rich1->ColourLines(cleared, ResolveColour(*Rich1, clWhite), ResolveColour(*Rich1, clRed));
        Rich1->ColourLines(changed, ResolveColour(*Rich1, clBlack), ResolveColour(*Rich1, clLightYellow));
    }
    // The caret where colouring line by line left it: at the last one.
    Rich1->SetSelStart(Rich1->LineStart(std::min(lines.back(), document.Lines().size() - 1)));
}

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
    if (LastSearch.isEmpty())
        return FindClick();
    FindFrom(Rich1->SelStart() + Rich1->SelLength());
}

void TForm1::FindFrom(std::size_t position)
{
    // The text is searched as bytes, in the encoding it is shown in.
    const QByteArray needle = Rich1->Encoding() == TextEncoding::Utf8
                                  ? LastSearch.toUtf8()
                                  : QByteArray(QStringEncoder("GB18030").encode(LastSearch));
    const std::optional<std::size_t> found
        = FindInLines(document.Lines(), std::string_view(needle.constData(), static_cast<std::size_t>(needle.size())),
                      position);
    if (!found) {
        desktop->ShowMessage(this, QStringLiteral("Cannot find \"%1\".").arg(LastSearch));
        return;
    }
    const std::size_t line = document.Lines().LineAt(*found);
    ScrollToLine(*Rich1, document.Lines().size(), line);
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
    const std::size_t index = static_cast<std::size_t>(line - 1);
    ScrollToLine(*Rich1, document.Lines().size(), index);
    Rich1->SetSelStart(Rich1->LineStart(index));
    Rich1->horizontalScrollBar()->setValue(0);
    Rich1->setFocus();
}

void TForm1::ShowWarnings(const std::vector<RemovalWarning>& warnings, const std::vector<UnitWarning>& unitWarnings)
{
    // A list of tens of thousands of rows helps nobody and costs a second:
    // the first ones are shown, with a row that says how many more there
    // are (tessel-cli prints them all).
    constexpr std::size_t ShownWarnings = 1000;
    lstWarnings->clear();
    for (std::size_t i = 0; i < warnings.size() && i < ShownWarnings; ++i) {
        const RemovalWarning& warning = warnings[i];
        auto* item = new QListWidgetItem(DecodeText("line " + std::to_string(warning.line + 1) + ": "
                                                    + RemovalWarningText(warning)),
                                         lstWarnings);
        item->setData(Qt::UserRole, QVariant::fromValue<qulonglong>(warning.line));
    }
    if (warnings.size() > ShownWarnings)
        new QListWidgetItem(QStringLiteral("… and %1 more warnings").arg(warnings.size() - ShownWarnings), lstWarnings);
    // The unit's: named by file and line; a click opens nothing.
    for (std::size_t i = 0; i < unitWarnings.size() && i < ShownWarnings; ++i) {
        const UnitWarning& warning = unitWarnings[i];
        const std::string file = warning.file == UnitWarningFile::Unit ? unit.FileName() : unit.SourceFileName();
        const QString place = QFileInfo(QFile::decodeName(QByteArray::fromStdString(file))).fileName()
                              + QStringLiteral(", line %1").arg(warning.line);
        auto* item = new QListWidgetItem(place + QStringLiteral(": ") + DecodeText(UnitWarningText(warning)), lstWarnings);
        item->setData(Qt::UserRole + 1, DecodeText(file) + QStringLiteral(", line %1").arg(warning.line));
    }
    lstWarnings->setVisible(!warnings.empty() || !unitWarnings.empty());
}

void TForm1::lstWarningsClick(QListWidgetItem* item)
{
    if (item->data(Qt::UserRole + 1).isValid()) {
        StatusBar1->showMessage(QStringLiteral("In the unit: ") + item->data(Qt::UserRole + 1).toString());
        return;
    }
    if (!item->data(Qt::UserRole).isValid())
        return;
    const auto line = static_cast<std::size_t>(item->data(Qt::UserRole).toULongLong());
    if (line >= document.Lines().size())
        return;
    ScrollToLine(*Rich1, document.Lines().size(), line);
    Rich1->SetSelStart(Rich1->LineStart(line));
    Rich1->SetSelLength(document.Lines()[line].size());
    Rich1->horizontalScrollBar()->setValue(0);
}

void TForm1::chkKeepPlaceClick(bool checked)
{
    SaveKeepPlace(checked);
}

void TForm1::chkUpdateUnitClick(bool checked)
{
    SaveUpdateUnit(checked);
}

void TForm1::chkSaveAsTextClick(bool checked)
{
    document.SetSaveFormat(checked ? FormFormat::Text : FormFormat::Binary);
}

void TForm1::BitBtn2Click()
{
    // Ctrl+S too saves only what the button would.
    if (BitBtn2->isEnabled())
        SaveForm();
}

bool TForm1::SaveForm()
{
    if (!document.IsLoaded())
        return false;
    bool saved = false;
    Handle([this, &saved] {
        const std::optional<std::string> fileName = desktop->SaveFileName(this, document.FileName());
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
    // Saved over its own file, the form takes its changed unit along.
    const std::optional<FileStamp> target = StampOf(fileName);
    const bool ownFile = target && target->device == document.Stamp().device && target->inode == document.Stamp().inode;
    if (unit.IsModified() && (ownFile || fileName == document.FileName()))
        return SaveWithUnit();
    // The document refuses to save over its own file once another program
    // changed it; the user may then agree to overwrite the version found.
    std::optional<FileStamp> agreed;
    bool asked = false;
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
        if (const std::optional<FileStamp> found = StampOf(unit.FileName()))
            unitStamp = *found;
    }
    try {
        unit.Saved(SaveFormWithUnit(document, {unit.FileName(), unit.Text(), unitStamp}, nullptr, formAgreed));
    } catch (const PairSaveError& e) {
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
    if (!desktop->ShowInFileManager(fileName))
        message += QLatin1Char('\n') + DecodeText(AbsoluteName(fileName));
    // What an interrupted save left beside the file, kept for the user.
    for (const std::string& leftover : notes.leftovers)
        message += QLatin1Char('\n') + DecodeText(fileName + ": " + InterruptedSaveNote(leftover));
    desktop->ShowMessage(this, message);
}

void TForm1::closeEvent(QCloseEvent* event)
{
    if (!FormCloseQuery()) {
        event->ignore();
        return;
    }
    SaveWindowGeometry(saveGeometry());
    event->accept();
}

bool TForm1::FormCloseQuery()
{
    if (!HasUnsavedChanges())
        return true;
    switch (desktop->AskToSave(this, DecodeText("Save changes to " + document.FileName() + "?"))) {
    case SaveChoice::Save: return SaveForm();
    case SaveChoice::Discard: return true;
    case SaveChoice::Cancel: return false;
    }
    return false;
}

void TForm1::Rich1MouseDown()
{
    // The press may start a selection: taking the colours off must not move
    // the text away from under the mouse, nor the caret the press placed.
    const ViewKept view(*Rich1);
    const std::size_t caret = Rich1->SelStart();
    ResetMarks(*Rich1);
    Rich1->SetSelStart(caret);
}
