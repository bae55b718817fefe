#include "Unit1.h"

#include "BlockScan.h"
#include "Desktop.h"
#include "FileDiskTools.h"
#include "Marking.h"
#include "OutlineBuilder.h"
#include "OutlineModel.h"
#include "OutlineView.h"
#include "SafeSave.h"
#include "StrTools.h"
#include "TextView.h"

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
#include <stdexcept>

TForm1* Form1 = nullptr;

namespace {

const char* const FileEmptyMessage = "File doesn't exist or file empty.";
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
    connect(Tree1, &OutlineView::leftClicked, this, &TForm1::Tree1Click);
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
        if (!fileName)
            return;
        LoadDfm(*fileName);
        SaveDialog1FileName = *fileName;  // Save proposes the file that was opened
    });
}

void TForm1::LoadDfm(const std::string& fileName)
{
    std::string text;
    if (!ReadFileToStr(fileName, text) || Trim(text).empty()) {
        desktop->ShowMessage(this, QString::fromUtf8(FileEmptyMessage));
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
    } catch (...) {
        Unload();
        SaveDialog1FileName.clear();  // Save must not offer to empty the file shown before
        throw;
    }
}

void TForm1::Unload()
{
    *LineList = ::LineList();
    Rich1->SetLines(LineList);
    outline->Clear();
    outline->FullExpand();
    LineCount = 0;
}

bool TForm1::HasSelectedEntry() const
{
    return Tree1->selectionModel()->hasSelection();
}

std::size_t TForm1::SelectedHeaderLine() const
{
    const std::string_view label = outline->Label(Tree1->selectionModel()->selectedIndexes().constFirst());
    const std::size_t line = LabelLine(label);
    if (line == 0)
        throw std::invalid_argument("'" + std::string(LabelLineField(label)) + "' is not a valid integer value");
    return line;
}

void TForm1::Tree1Click()
{
    Handle([this] {
        if (!HasSelectedEntry())
            return;
        ResetMarks(*Rich1);
        const std::size_t header = SelectedHeaderLine() - 1;
        for (std::size_t own : ScanOwnLines(*LineList, LineCount, header).lines)
            HighlightLine(*Rich1, *LineList, own, clWhite, clNavy);
        ScrollToLine(*Rich1, LineCount, header);
    });
}

void TForm1::BitBtn1Click()
{
    Handle([this] {
        if (!HasSelectedEntry())
            return;
        const std::size_t header = SelectedHeaderLine() - 1;
        const ClearResult cleared = ClearOwnLines(*LineList, LineCount, header);
        if (!cleared.ok())
            throw std::runtime_error(cleared.error);
        for (std::size_t line : cleared.lines) {
            HighlightLine(*Rich1, *LineList, line, clWhite, clRed);
            Rich1->ReplaceSelection(SpaceStr(static_cast<long long>((*LineList)[line].size())));
        }
    });
}

void TForm1::BitBtn2Click()
{
    Handle([this] {
        const std::optional<std::string> fileName = desktop->SaveFileName(this, SaveDialog1FileName);
        if (!fileName)
            return;
        SaveDialog1FileName = *fileName;
        SaveWithBackup(Rich1->Text(), *fileName);
        desktop->ShowMessage(this, QString::fromUtf8(SavedMessage));
        desktop->ShowInFileManager(*fileName);
    });
}

void TForm1::Rich1MouseDown()
{
    // The press may start a selection: taking the colours off must not move
    // the text away from under the mouse, nor the caret the press placed.
    const int top = Rich1->verticalScrollBar()->value();
    const int left = Rich1->horizontalScrollBar()->value();
    const std::size_t caret = Rich1->SelStart();
    ResetMarks(*Rich1);
    Rich1->SetSelStart(caret);
    Rich1->verticalScrollBar()->setValue(top);
    Rich1->horizontalScrollBar()->setValue(left);
}
