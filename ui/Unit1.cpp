#include "Unit1.h"

#include "BlockScan.h"
#include "Desktop.h"
#include "DisplayText.h"
#include "FileDiskTools.h"
#include "FormMessages.h"
#include "Marking.h"
#include "OutlineBuilder.h"
#include "OutlineModel.h"
#include "OutlineView.h"
#include "SafeSave.h"
#include "StrTools.h"
#include "TextView.h"

#include <QCloseEvent>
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
    setWindowTitle(QStringLiteral("Tessel v0.1 - objects out, children stay; written by the Tessel team"));
    setFont(CourierNew());
    setBackgroundRole(QPalette::Button);
    setAutoFillBackground(true);
    CreateComponents();
    LayOut();
    Connect();
    FormCreate();
}

TForm1::~TForm1()
{
    FormDestroy();
}

void TForm1::FormCreate()
{
    LineList = std::make_shared<::LineList>();
    Rich1->SetLines(LineList);
}

void TForm1::FormDestroy()
{
    Rich1->SetLines(nullptr);
    LineList.reset();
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

    btOpen = MakeButton(QStringLiteral("btOpen"), QStringLiteral("Open"), QRect(16, 8, 75, 25), Panel2);
    BitBtn1 = MakeButton(QStringLiteral("BitBtn1"), QStringLiteral("Clear It"), QRect(424, 8, 97, 25), Panel2);
    BitBtn2 = MakeButton(QStringLiteral("BitBtn2"), QStringLiteral("Save"), QRect(536, 8, 75, 25), Panel2);
    BitBtn2->setEnabled(false);  // until a form is loaded
}

void TForm1::LayOut()
{
    for (QFrame* pane : {Panel1, Panel3}) {
        auto* fill = new QVBoxLayout(pane);
        fill->setContentsMargins(0, 0, 0, 0);
    }
    Panel1->layout()->addWidget(Tree1);
    Panel3->layout()->addWidget(Rich1);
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
    setTabOrder(btOpen, BitBtn1);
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

void TForm1::btOpenClick()
{
    Handle([this] {
        const std::optional<std::string> fileName = desktop->OpenFileName(this, "*.dfm");
        if (fileName)
            LoadDfm(*fileName);
    });
}

void TForm1::LoadDfm(const std::string& fileName)
{
    std::string text;
    FileStamp stamp;
    const LoadStatus status = ReadFormFile(fileName, text, &stamp);
    if (!status.ok()) {
        ShowLoadFailure(fileName, status);  // the form shown stays, and so does where it is saved
        return;
    }
    // The previous file goes first, so that two large files never need room
    // at once; should the new one not fit, the window is left empty. The view
    // shows the line list itself, so the two never differ.
    Unload();
    try {
        *LineList = ::LineList(std::move(text));
        Rich1->SetLines(LineList);
        LineCount = BuildOutline(Rich1->Text(), *outline);
    } catch (const std::bad_alloc&) {
        Unload();
        ShowLoadFailure(fileName, LoadStatus{LoadFailure::TooLarge});
        return;
    } catch (...) {
        Unload();
        throw;
    }
    SaveDialog1FileName = fileName;  // Save proposes the file that was opened
    DiskStamp = stamp;
    BitBtn2->setEnabled(true);
}

void TForm1::ShowLoadFailure(const std::string& fileName, const LoadStatus& status)
{
    const std::string message = LoadFailureMessage(fileName, status);
    if (status.failure == LoadFailure::MissingOrBlank)
        desktop->ShowMessage(this, QString::fromUtf8(message.c_str()));
    else
        desktop->ShowError(this, ErrorDisplayText(message));
}

// Leaves the window with no form: nothing to mark, clear or save.
void TForm1::Unload()
{
    *LineList = ::LineList();
    Rich1->SetLines(LineList);
    outline->Clear();
    outline->FullExpand();
    LineCount = 0;
    MarkedHeader.reset();
    SaveDialog1FileName.clear();
    DiskStamp.reset();
    Modified = false;
    BitBtn2->setEnabled(false);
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
        for (std::size_t own : ScanOwnLines(*LineList, LineCount, header).lines)
            HighlightLine(*Rich1, *LineList, own, clWhite, clNavy);
    }
    MarkedHeader = header;
    PlaceViewAt(header);
}

void TForm1::PlaceViewAt(std::size_t header)
{
    ScrollToLine(*Rich1, LineCount, header);
    Rich1->horizontalScrollBar()->setValue(0);  // where the header line starts
}

void TForm1::BitBtn1Click()
{
    Handle([this] {
        if (!MarkedHeader)
            return;
        const std::size_t header = *MarkedHeader;
        const ClearResult cleared = ClearOwnLines(*LineList, LineCount, header);
        if (!cleared.ok())
            throw std::runtime_error(ClearFailureMessage(cleared));
        {
            const ViewKept view(*Rich1);
            for (std::size_t line : cleared.lines) {
                HighlightLine(*Rich1, *LineList, line, clWhite, clRed);
                Rich1->ReplaceSelection(SpaceStr(static_cast<long long>((*LineList)[line].size())));
            }
        }
        Modified = Modified || !cleared.lines.empty();
        PlaceViewAt(header);
    });
}

void TForm1::BitBtn2Click()
{
    SaveForm();
}

bool TForm1::SaveForm()
{
    bool saved = false;
    Handle([this, &saved] {
        const std::optional<std::string> fileName = desktop->SaveFileName(this, SaveDialog1FileName);
        if (!fileName)
            return;
        const std::optional<FileStamp> stamp = SaveOver(*fileName);
        if (!stamp)
            return;
        SaveDialog1FileName = *fileName;
        DiskStamp = stamp;
        Modified = false;
        saved = true;
        ReportSaved(*fileName);
    });
    return saved;
}

// The stamp of the saved file; nothing when the user chose to keep the file
// another program changed.
std::optional<FileStamp> TForm1::SaveOver(const std::string& fileName)
{
    // Only the file the form came from has a version to compare with.
    std::optional<FileStamp> onDisk = StampOf(fileName);
    std::optional<FileStamp> expected;
    if (IsFileShown(fileName, onDisk)) {
        expected = DiskStamp;
        if (onDisk != DiskStamp) {
            if (!ConfirmOverwrite(fileName))
                return std::nullopt;
            expected = onDisk;  // the version the user agreed to overwrite, and no later one
        }
    }
    for (;;) {
        try {
            return SaveWithBackup(Rich1->Text(), fileName, expected);
        } catch (const FileChangedError&) {
            // Changed between the look above and the save, or during the question.
            expected = StampOf(fileName);
            if (!ConfirmOverwrite(fileName))
                return std::nullopt;
        }
    }
}

// The file the form came from, under the name it was opened by or another.
bool TForm1::IsFileShown(const std::string& fileName, const std::optional<FileStamp>& onDisk) const
{
    if (!DiskStamp)
        return false;
    if (fileName == SaveDialog1FileName)
        return true;
    return onDisk && onDisk->device == DiskStamp->device && onDisk->inode == DiskStamp->inode;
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
    if (!Modified)
        return true;
    switch (desktop->AskToSave(this, DecodeText("Save changes to " + SaveDialog1FileName + "?"))) {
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
