// The window when memory runs out while it splits or outlines a form. This
// program replaces the global allocation functions: while a limit is set,
// every single allocation of that size or more fails as a real one does, by
// throwing std::bad_alloc. Sanitized builds stop the process on a real
// allocation failure instead, so only a stand-in can make one there.
#include "FakeDesktop.h"
#include "FormFile.h"
#include "OutlineModel.h"
#include "OutlineView.h"
#include "SettingsApart.h"
#include "Unit1.h"

#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <new>

namespace {

std::atomic<std::size_t> failFrom{0};  // 0: no limit

void* Allocate(std::size_t size)
{
    const std::size_t limit = failFrom.load(std::memory_order_relaxed);
    if (limit != 0 && size >= limit)
        throw std::bad_alloc();
    if (void* memory = std::malloc(size == 0 ? 1 : size))
        return memory;
    throw std::bad_alloc();
}

void* AllocateOrNull(std::size_t size) noexcept
{
    try {
        return Allocate(size);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

// Allocations of Limit bytes or more fail while it lives.
class AllocationLimit {
public:
    explicit AllocationLimit(std::size_t limit) { failFrom = limit; }
    ~AllocationLimit() { failFrom = 0; }
    AllocationLimit(const AllocationLimit&) = delete;
    AllocationLimit& operator=(const AllocationLimit&) = delete;
};

constexpr std::size_t Limit = 2 << 20;

} // namespace

void* operator new(std::size_t size) { return Allocate(size); }
void* operator new[](std::size_t size) { return Allocate(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return AllocateOrNull(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return AllocateOrNull(size); }
void operator delete(void* memory) noexcept { std::free(memory); }
void operator delete[](void* memory) noexcept { std::free(memory); }
void operator delete(void* memory, std::size_t) noexcept { std::free(memory); }
void operator delete[](void* memory, std::size_t) noexcept { std::free(memory); }
void operator delete(void* memory, const std::nothrow_t&) noexcept { std::free(memory); }
void operator delete[](void* memory, const std::nothrow_t&) noexcept { std::free(memory); }

class MemoryTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(SettingsAreApart()); }
    void formTooLargeToSplitLeavesAnEmptyWindow();
};

void MemoryTest::formTooLargeToSplitLeavesAnEmptyWindow()
{
    QTemporaryDir dir;
    const std::string example = dir.filePath(QStringLiteral("example.dfm")).toStdString();
    const std::string large = dir.filePath(QStringLiteral("large.dfm")).toStdString();
    std::ofstream(example, std::ios::binary) << "object Form1: TForm1\r\n  Left = 0\r\nend\r\n";
    {
        std::ofstream out(large, std::ios::binary);
        // Read in one allocation below the limit; its line offsets need more.
        out << "object Form1: TForm1\r\n";
        for (int i = 0; i < 300000; ++i)
            out << "  a\r\n";
        out << "end\r\n";
    }
    auto desktop = std::make_shared<FakeDesktop>();
    TForm1 form(desktop);
    auto* open = form.findChild<QPushButton*>(QStringLiteral("btOpen"));
    auto* save = form.findChild<QPushButton*>(QStringLiteral("BitBtn2"));
    const auto* model = qobject_cast<OutlineModel*>(form.findChild<OutlineView*>(QStringLiteral("Tree1"))->model());
    desktop->openAnswers.push_back(example);
    open->click();
    QCOMPARE(form.Lines().size(), std::size_t{3});

    {
        const AllocationLimit limit(Limit);
        std::string text;
        QVERIFY(ReadFormFile(large, text).ok());  // the failure is past the read
        text = std::string();
        desktop->openAnswers.push_back(large);
        open->click();
    }

    QCOMPARE(desktop->errors, QStringList{QString::fromStdString(large) + " is too large to load in memory."});
    QCOMPARE(form.Lines().size(), std::size_t{0});
    QCOMPARE(model->rowCount(), 0);
    QVERIFY(!save->isEnabled());  // Save must not write the empty window over a form

    // The window goes on as after a fresh start.
    desktop->openAnswers.push_back(example);
    open->click();
    QCOMPARE(form.Lines().size(), std::size_t{3});
    QCOMPARE(model->rowCount(), 1);
}

QTEST_MAIN(MemoryTest)
#include "MemoryTest.moc"
