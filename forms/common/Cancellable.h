// Running a statement so that the user can stop it. The statement runs on a
// worker thread while the user-interface thread waits; when it has run for about
// a second, a modal box "正在执行…" with a "取消" button shows, and "取消" asks
// the connection to stop it (db::Connection::cancel). The statement then fails
// with the server's cancellation error like any refused statement.
//
// The box goes through a replaceable factory, as message boxes go through
// msgBox, so that tests can press "取消" (ScriptedBusyBoxes).
#pragma once

#include <QString>

#include <functional>
#include <memory>

class QWidget;

namespace quillmere::db {
class Connection;
}

namespace quillmere::forms {

// Runs work (which uses cnn) on a worker thread and returns when it has ended,
// rethrowing what it threw. Only one statement uses the connection at a time: a
// call made while another runs (from an event handled meanwhile) waits for it.
void runCancellable(db::Connection& cnn, const std::function<void()>& work);
// The same while `view` (a grid showing the record set that work changes, or
// nullptr) does not paint, so that it never reads the set while it changes.
void runCancellable(db::Connection& cnn, QWidget* view, const std::function<void()>& work);

inline const QString kBusyText = QStringLiteral("正在执行…");
inline const QString kBusyCancel = QStringLiteral("取消");

// The box shown while a statement runs long.
class BusyBox {
public:
    virtual ~BusyBox() = default;
    // Shows the box; cancel() is to be called when "取消" is pressed (once or more).
    virtual void show(std::function<void()> cancel) = 0;
    // The statement has ended: the box goes away.
    virtual void close() = 0;
};

using BusyBoxFactory = std::function<std::unique_ptr<BusyBox>()>;

// Replaces the factory of the box; returns the previous one. An empty factory
// restores the real modal box.
BusyBoxFactory setBusyBoxFactory(BusyBoxFactory f);

// How long a statement runs before the box shows, in milliseconds (1000).
int busyDelay();
int setBusyDelay(int ms);   // returns the previous delay

// For tests: records every box shown and presses "取消" after a given time
// (never, unless pressCancelAfter was called). Installed for its lifetime.
class ScriptedBusyBoxes {
public:
    ScriptedBusyBoxes();
    ~ScriptedBusyBoxes();
    ScriptedBusyBoxes(const ScriptedBusyBoxes&) = delete;
    ScriptedBusyBoxes& operator=(const ScriptedBusyBoxes&) = delete;

    // Presses "取消" ms milliseconds after each box shows (0: at once); -1: never.
    void pressCancelAfter(int ms) { pressAfter_ = ms; }
    // Runs when a box shows (e.g. to look at the form while it is up).
    void onShow(std::function<void()> f) { onShow_ = std::move(f); }

    int shown() const { return shown_; }       // boxes shown so far
    int closed() const { return closed_; }     // boxes closed again
    int cancels() const { return cancels_; }   // presses of "取消"

private:
    class Box;
    int pressAfter_ = -1;
    int shown_ = 0;
    int closed_ = 0;
    int cancels_ = 0;
    std::function<void()> onShow_;
    BusyBoxFactory previous_;
};

}  // namespace quillmere::forms
