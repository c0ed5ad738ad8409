#pragma once

#include <QApplication>
#include <QString>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QTest>

#include <functional>

namespace nuvra::test {

// Points HOME at a fresh temporary folder (with "Documents" in it) for the life of the object, so
// a test never reads or writes the real user's data folder.
class IsolatedHome {
public:
    IsolatedHome();
    ~IsolatedHome();
    QString path() const { return dir_.path(); }
    // The player's data folder inside the isolated home.
    QString data_folder() const;
    // Removes everything the player stored, leaving an empty "Documents" folder.
    void wipe() const;

private:
    QTemporaryDir dir_;
    QByteArray old_home_;
};

// The isolated home of the running test executable.
IsolatedHome &home();

// A committed media fixture from tests/data.
QString data_file(const QString &name);

// Answers every modal box that opens while it lives (up to `timeout_ms`): records the title and
// text of the first, counts them all, and closes each with its default (or only) button.
class ModalWatcher : public QObject {
public:
    explicit ModalWatcher(int timeout_ms = 10000);
    bool seen() const { return count_ > 0; }
    int count() const { return count_; }
    QString title() const { return title_; }
    QString text() const { return text_; }
    // Waits until a box was answered or the timeout passed; true when one was seen.
    bool wait(int timeout_ms = 10000);

private:
    void poll();
    int count_ = 0;
    QString title_;
    QString text_;
    int remaining_ms_;
};

// Collects what the process writes to standard output between construction and finish()
// (Unix only: it redirects the file descriptor).
class StdoutCapture {
public:
    StdoutCapture();
    ~StdoutCapture();
    QByteArray finish();
    QStringList lines() { return QString::fromUtf8(finish()).split('\n', Qt::SkipEmptyParts); }

private:
    QTemporaryFile file_;
    int saved_ = -1;
    QByteArray text_;
};

} // namespace nuvra::test

// main() of a test executable: isolated HOME first, then the application and the test object.
#define NUVRA_TEST_MAIN(TestObject)                                                                \
    int main(int argc, char **argv) {                                                              \
        nuvra::test::home();                                                                       \
        QApplication app(argc, argv);                                                              \
        app.setAttribute(Qt::AA_Use96Dpi, true);                                                   \
        TestObject tc;                                                                             \
        QTEST_SET_MAIN_SOURCE_PATH                                                                 \
        return QTest::qExec(&tc, argc, argv);                                                      \
    }
