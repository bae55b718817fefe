#include "Unit1.h"

#include "BlockScan.h"
#include "Desktop.h"
#include "DisplayText.h"
#include "FileDiskTools.h"
#include "FormMessages.h"
#include "Marking.h"
#include "OutlineModel.h"
#include "OutlineView.h"
#include "SafeSave.h"
#include "Settings.h"
#include "StrTools.h"
#include "TextView.h"

#include <QCheckBox>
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

#include <exception>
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

    Tree1 = new OutlineView(Panel1);
    Tree1->setObjectName(QStringLiteral("Tree1"));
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
    lstWarnings->hide();  // until a Clear It has something to say

    btOpen = MakeButton(QStringLiteral("btOpen"), QStringLiteral("Open"), QRect(16, 8, 75, 25), Panel2);
    chkKeepPlace = new QCheckBox(QStringLiteral("Keep children in place"), Panel2);
    chkKeepPlace->setObjectName(QStringLiteral("chkKeepPlace"));
    chkKeepPlace->setGeometry(QRect(216, 8, 200, 25));
    chkKeepPlace->setChecked(LoadKeepPlace());
    BitBtn1 = MakeButton(QStringLiteral("BitBtn1"), QStringLiteral("Clear It"), QRect(424, 8, 97, 25), Panel2);
    BitBtn2 = MakeButton(QStringLiteral("BitBtn2"), QStringLiteral("Save"), QRect(536, 8, 75, 25), Panel2);
}

void TForm1::LayOut()
{
    for (QFrame* pane : {Panel1, Panel3}) {
        auto* fill = new QVBoxLayout(pane);
        fill->setContentsMargins(0, 0, 0, 0);
        fill->setSpacing(0);
    }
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

    setTabOrder(Tree1, btOpen);
    setTabOrder(btOpen, chkKeepPlace);
    setTabOrder(chkKeepPlace, BitBtn1);
    setTabOrder(BitBtn1, BitBtn2);
    setTabOrder(BitBtn2, Rich1);

    resize(870, 640);
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

void TForm1::Connect()
{
    connect(btOpen, &QPushButton::clicked, this, &TForm1::btOpenClick);
    connect(Tree1->selectionModel(), &QItemSelectionModel::currentChanged, this, &TForm1::Tree1Change);
    connect(Tree1, &OutlineView::chosenAgain, this, &TForm1::Tree1Click);
    connect(BitBtn1, &QPushButton::clicked, this, &TForm1::BitBtn1Click);
    connect(BitBtn2, &QPushButton::clicked, this, &TForm1::BitBtn2Click);
    connect(Rich1, &TextView::mousePressed, this, &TForm1::Rich1MouseDown);
    connect(outline, &OutlineModel::fullExpandRequested, Tree1, &QTreeView::expandAll);
    connect(lstWarnings, &QListWidget::itemClicked, this, &TForm1::lstWarningsClick);
    connect(chkKeepPlace, &QCheckBox::toggled, this, &TForm1::chkKeepPlaceClick);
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
    MarkedHeader.reset();
    Rich1->ShowLines(&document.Lines());
    outline->Show(&document.Outline());
    ShowWarnings({});
    DocumentStateChanged();
}

void TForm1::LinesChanged(const std::vector<std::size_t>& lines)
{
    Rich1->LinesChanged(lines);
}

void TForm1::DocumentStateChanged()
{
    BitBtn2->setEnabled(document.IsLoaded());
    UpdateTitle();
}

void TForm1::UpdateTitle()
{
    QString title = QStringLiteral("Tessel v0.1 - objects out, children stay; written by the Tessel team");
    if (document.IsLoaded()) {
        const QString name = QFileInfo(QFile::decodeName(QByteArray::fromStdString(document.FileName()))).fileName();
        title = name + (document.IsModified() ? QStringLiteral("* — ") : QStringLiteral(" — ")) + title;
    }
    setWindowTitle(title);
}

void TForm1::btOpenClick()
{
    Handle([this] {
        const std::optional<std::string> fileName = desktop->OpenFileName(this, "*.dfm");
        if (fileName)
            LoadDfm(*fileName);
    });
}

void TForm1::OpenFile(const std::string& fileName)
{
    Handle([&] { LoadDfm(fileName); });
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

void TForm1::Tree1Change(const QModelIndex& current)
{
    Handle([&] { MarkEntry(current); });
}

void TForm1::Tree1Click()
{
    Handle([this] { MarkEntry(Tree1->currentIndex()); });
}

void TForm1::MarkEntry(const QModelIndex& entry)
{
    if (!entry.isValid())
        return;
    const std::string_view label = outline->Label(entry);
    const std::size_t line = LabelLine(label);
    if (line == 0)
        throw std::invalid_argument("'" + std::string(LabelLineField(label)) + "' is not a valid integer value");
    const std::size_t header = line - 1;
    {
        const ViewKept view(*Rich1);
        ResetMarks(*Rich1);
        for (std::size_t own : document.OwnLinesOf(header).lines)
            HighlightLine(*Rich1, document.Lines(), own, clWhite, clNavy);
    }
    MarkedHeader = header;
    PlaceViewAt(header);
}

void TForm1::PlaceViewAt(std::size_t header)
{
    ScrollToLine(*Rich1, document.Lines().size(), header);
    Rich1->horizontalScrollBar()->setValue(0);  // where the header line starts
}

void TForm1::BitBtn1Click()
{
    Handle([this] {
        if (!MarkedHeader)
            return;
        const std::size_t header = *MarkedHeader;
        RemovalOptions options;
        options.keepPlace = chkKeepPlace->isChecked();
        const RemovalResult removal = document.Remove({header}, options);
        if (!removal.cleared.ok())
            throw std::runtime_error(ClearFailureMessage(removal.cleared));
        ShowRemoval(removal, header);
    });
}

void TForm1::ShowRemoval(const RemovalResult& removal, std::size_t header)
{
    {
        const ViewKept view(*Rich1);
        for (std::size_t line : removal.cleared.lines)
            HighlightLine(*Rich1, document.Lines(), line, clWhite, clRed);
        for (std::size_t line : removal.changedLines)
            HighlightLine(*Rich1, document.Lines(), line, clBlack, clLightYellow);
    }
    ShowWarnings(removal.warnings);
    PlaceViewAt(header);
}

void TForm1::ShowWarnings(const std::vector<RemovalWarning>& warnings)
{
    lstWarnings->clear();
    for (const RemovalWarning& warning : warnings) {
        auto* item = new QListWidgetItem(DecodeText("line " + std::to_string(warning.line + 1) + ": "
                                                    + RemovalWarningText(warning)),
                                         lstWarnings);
        item->setData(Qt::UserRole, QVariant::fromValue<qulonglong>(warning.line));
    }
    lstWarnings->setVisible(!warnings.empty());
}

void TForm1::lstWarningsClick(QListWidgetItem* item)
{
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

void TForm1::BitBtn2Click()
{
    SaveForm();
}

bool TForm1::SaveForm()
{
    if (!document.IsLoaded())
        return false;
    bool saved = false;
    Handle([this, &saved] {
        const std::optional<std::string> fileName = desktop->SaveFileName(this, document.FileName());
        if (!fileName || !SaveOver(*fileName))
            return;
        saved = true;
        ReportSaved(*fileName);
    });
    return saved;
}

// False when the user chose to keep the file another program changed.
bool TForm1::SaveOver(const std::string& fileName)
{
    // Only the file the form came from has a version to compare with.
    std::optional<FileStamp> onDisk = StampOf(fileName);
    std::optional<FileStamp> expected;
    if (IsFileShown(fileName, onDisk)) {
        expected = document.Stamp();
        if (onDisk != document.Stamp()) {
            if (!ConfirmOverwrite(fileName))
                return false;
            expected = onDisk;  // the version the user agreed to overwrite, and no later one
        }
    }
    for (;;) {
        try {
            document.Save(fileName, expected);
            return true;
        } catch (const FileChangedError&) {
            // Changed between the look above and the save, or during the question.
            expected = StampOf(fileName);
            if (!ConfirmOverwrite(fileName))
                return false;
        }
    }
}

// The file the form came from, under the name it was opened by or another.
bool TForm1::IsFileShown(const std::string& fileName, const std::optional<FileStamp>& onDisk) const
{
    if (fileName == document.FileName())
        return true;
    const FileStamp& read = document.Stamp();
    return onDisk && onDisk->device == read.device && onDisk->inode == read.inode;
}

bool TForm1::ConfirmOverwrite(const std::string& fileName)
{
    return desktop->Confirm(this, DecodeText(fileName + " has changed on disk since it was opened. Overwrite it?"),
                            QStringLiteral("Overwrite"));
}

void TForm1::ReportSaved(const std::string& fileName)
{
    QString message = QString::fromUtf8(SavedMessage);
    if (!desktop->ShowInFileManager(fileName))
        message += QLatin1Char('\n') + DecodeText(AbsoluteName(fileName));
    desktop->ShowMessage(this, message);
}

void TForm1::closeEvent(QCloseEvent* event)
{
    if (FormCloseQuery())
        event->accept();
    else
        event->ignore();
}

bool TForm1::FormCloseQuery()
{
    if (!document.IsModified())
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
