#include "forms/common/Cancellable.h"

#include "db/Connection.h"
#include "forms/common/MessageBox.h"

#include <QApplication>
#include <QDialog>
#include <QEventLoop>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>

#include <chrono>
#include <exception>
#include <future>
#include <mutex>
#include <thread>

namespace quillmere::forms {

namespace {

// A statement this quick never lets an event through: the handler behaves as if
// the statement had run on the user-interface thread.
constexpr auto kQuiet = std::chrono::milliseconds(100);

int& delayMs()
{
    static int ms = 1000;
    return ms;
}

BusyBoxFactory& factory()
{
    static BusyBoxFactory f;
    return f;
}

// The connection is used by one statement at a time.
std::mutex& statementMutex()
{
    static std::mutex m;
    return m;
}

// The real box: modal over the whole program, "取消" (also Esc and the close
// button) asks for the stop; it goes away only when the statement has ended.
class RealBusyBox final : public BusyBox {
public:
    void show(std::function<void()> cancel) override
    {
        dialog_ = std::make_unique<Dialog>(std::move(cancel));
        dialog_->show();
    }
    void close() override { dialog_.reset(); }

private:
    class Dialog final : public QDialog {
    public:
        explicit Dialog(std::function<void()> cancel) : QDialog(QApplication::activeWindow()), cancel_(std::move(cancel))
        {
            setObjectName(QStringLiteral("BusyBox"));
            setWindowTitle(kAppTitle);
            setWindowModality(Qt::ApplicationModal);
            setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
            auto* text = new QLabel(kBusyText, this);
            text->setObjectName(QStringLiteral("BusyText"));
            text->setAlignment(Qt::AlignCenter);
            button_ = new QPushButton(kBusyCancel, this);
            button_->setObjectName(QStringLiteral("BusyCancel"));
            button_->setDefault(true);
            auto* buttons = new QHBoxLayout;
            buttons->addStretch();
            buttons->addWidget(button_);
            buttons->addStretch();
            auto* layout = new QVBoxLayout(this);
            layout->setContentsMargins(32, 20, 32, 16);
            layout->setSpacing(16);
            layout->addWidget(text);
            layout->addLayout(buttons);
            setMinimumWidth(260);
            connect(button_, &QPushButton::clicked, this, [this] { reject(); });
        }
        void reject() override
        {
            // stays up until the statement has stopped
            button_->setEnabled(false);
            cancel_();
        }

    private:
        std::function<void()> cancel_;
        QPushButton* button_ = nullptr;
    };
    std::unique_ptr<Dialog> dialog_;
};

}  // namespace

int busyDelay() { return delayMs(); }

int setBusyDelay(int ms)
{
    const int old = delayMs();
    delayMs() = ms;
    return old;
}

BusyBoxFactory setBusyBoxFactory(BusyBoxFactory f)
{
    BusyBoxFactory old = std::move(factory());
    factory() = std::move(f);
    return old;
}

void runCancellable(db::Connection& cnn, const std::function<void()>& work)
{
    QEventLoop loop;
    std::promise<void> ended;
    std::future<void> done = ended.get_future();
    std::thread worker([&] {
        // A statement started (from an event handled meanwhile) while another one
        // runs waits on its own thread for that one to end, which needs nothing of
        // the user-interface thread.
        std::lock_guard<std::mutex> turn(statementMutex());
        try {
            work();
            ended.set_value();
        } catch (...) {
            ended.set_exception(std::current_exception());
        }
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    });
    struct Join {
        std::thread& t;
        ~Join() { t.join(); }
    } join{worker};

    if (done.wait_for(kQuiet) != std::future_status::ready) {
        // Repaints go on; the user's input waits until the box is up.
        QTimer delay;
        delay.setSingleShot(true);
        QObject::connect(&delay, &QTimer::timeout, &loop, &QEventLoop::quit);
        const int rest = delayMs() - int(kQuiet.count());
        delay.start(rest > 0 ? rest : 0);
        loop.exec(QEventLoop::ExcludeUserInputEvents);
        delay.stop();
        if (done.wait_for(std::chrono::seconds(0)) != std::future_status::ready) {
            std::unique_ptr<BusyBox> box = factory() ? factory()() : std::make_unique<RealBusyBox>();
            box->show([&cnn] { cnn.cancel(); });
            while (done.wait_for(std::chrono::seconds(0)) != std::future_status::ready)
                loop.exec();
            box->close();
        }
    }
    done.get();   // rethrows what the statement threw
}

void runCancellable(db::Connection& cnn, QWidget* view, const std::function<void()>& work)
{
    struct Quiet {
        QWidget* view;
        explicit Quiet(QWidget* v) : view(v && v->updatesEnabled() ? v : nullptr)
        {
            if (view)
                view->setUpdatesEnabled(false);
        }
        ~Quiet()
        {
            if (view)
                view->setUpdatesEnabled(true);
        }
    } quiet(view);
    runCancellable(cnn, work);
}

// --- ScriptedBusyBoxes ------------------------------------------------------

class ScriptedBusyBoxes::Box final : public BusyBox {
public:
    explicit Box(ScriptedBusyBoxes& s) : s_(s) {}
    void show(std::function<void()> cancel) override
    {
        ++s_.shown_;
        cancel_ = std::move(cancel);
        if (s_.onShow_)
            s_.onShow_();
        if (s_.pressAfter_ == 0)
            press();
        else if (s_.pressAfter_ > 0)
            QTimer::singleShot(s_.pressAfter_, &timerOwner_, [this] { press(); });
    }
    void close() override { ++s_.closed_; }

private:
    void press()
    {
        ++s_.cancels_;
        cancel_();
    }
    ScriptedBusyBoxes& s_;
    std::function<void()> cancel_;
    QObject timerOwner_;   // a pending press goes with the box
};

ScriptedBusyBoxes::ScriptedBusyBoxes()
{
    previous_ = setBusyBoxFactory([this] { return std::make_unique<Box>(*this); });
}

ScriptedBusyBoxes::~ScriptedBusyBoxes() { setBusyBoxFactory(std::move(previous_)); }

}  // namespace quillmere::forms
