// Loaded into the installed program (LD_PRELOAD) by the package check, to act
// as its user on the offscreen platform: presses the load button, says whether
// the window then shows the expected course and which message boxes appeared,
// places the robot on the road, presses one arrow key (two lines in the log)
// and ends the program with its own exit button, each step once the program
// has handled the input of the one before. The program itself is the
// packaged one, unchanged.
//
// ORVIK_PROBE_REPORT names the file for the findings, one per line;
// ORVIK_PROBE_COURSE the course file the window should show.
#include <QApplication>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QWidget>

#include <cstdio>
#include <cstdlib>

namespace {

FILE* g_report = nullptr;

void say(const QString& line) {
    if (g_report != nullptr) {
        std::fprintf(g_report, "%s\n", line.toUtf8().constData());
        std::fflush(g_report);
    }
}

QPushButton* button(QWidget* window, const QString& text) {
    for (QPushButton* b : window->findChildren<QPushButton*>()) {
        if (b->text() == text) {
            return b;
        }
    }
    return nullptr;
}

// Where the course appears whole, pixel for pixel, in what the window shows.
bool find_course(const QImage& shown, const QImage& course, QPoint& at) {
    for (int y = 0; y + course.height() <= shown.height(); ++y) {
        for (int x = 0; x + course.width() <= shown.width(); ++x) {
            bool same = true;
            for (int row = 0; same && row < course.height(); ++row) {
                const QRgb* a = reinterpret_cast<const QRgb*>(shown.constScanLine(y + row)) + x;
                const QRgb* b = reinterpret_cast<const QRgb*>(course.constScanLine(row));
                for (int col = 0; col < course.width(); ++col) {
                    if ((a[col] & 0xFFFFFFu) != (b[col] & 0xFFFFFFu)) {
                        same = false;
                        break;
                    }
                }
            }
            if (same) {
                at = QPoint(x, y);
                return true;
            }
        }
    }
    return false;
}

QImage grab(QWidget* window) {
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    return window->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// The road pixel away from the course's edges where the robot is placed, so
// that its look-ahead stays on the course; null when the course has no road.
QPoint road_point(const QImage& course) {
    const int margin = 2;
    for (int y = margin; y < course.height() - margin; ++y) {
        for (int x = margin; x < course.width() - margin; ++x) {
            if ((course.pixel(x, y) & 0xFFFFFFu) == 0xFF0000u) {
                return QPoint(x, y);
            }
        }
    }
    return QPoint(-1, -1);
}

// A left click on that road pixel.
void place_robot(QWidget* window, const QImage& course, QPoint at) {
    QPoint road = road_point(course);
    if (road.x() < 0) {
        return;
    }
    QPoint point = at + road;
    QWidget* target = window->childAt(point) ? window->childAt(point) : window;
    QPoint local = target->mapFrom(window, point);
    QPoint global = window->mapToGlobal(point);
    QMouseEvent press(QEvent::MouseButtonPress, local, global, Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(target, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, local, global, Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QCoreApplication::sendEvent(target, &release);
}

// Whether the window then shows the robot's green body there.
void report_robot(QWidget* window, const QImage& course, QPoint at) {
    QPoint road = road_point(course);
    if (road.x() < 0) {
        say(QStringLiteral("no road on the course"));
        return;
    }
    QRgb shown = grab(window).pixel(at + road) & 0xFFFFFFu;
    say(QStringLiteral("robot %1 at %2,%3")
            .arg(shown == 0x00FF00u ? QStringLiteral("placed") : QStringLiteral("not shown"))
            .arg(road.x())
            .arg(road.y()));
}

// Runs `step` once the program's loop has handled what the step before gave
// it: a queued call runs only while the program waits for input.
template <class F>
void then(QWidget* window, F step) {
    QMetaObject::invokeMethod(window, step, Qt::QueuedConnection);
}

void press(QWidget* target) {
    QPoint local = target->rect().center();
    QPoint global = target->mapToGlobal(local);
    QMouseEvent down(QEvent::MouseButtonPress, local, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &down);
    QMouseEvent up(QEvent::MouseButtonRelease, local, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &up);
}

void finish(QPointer<QWidget> window) {
    QPushButton* quit = window ? button(window, QStringLiteral("終了")) : nullptr;
    if (quit == nullptr) {
        say(QStringLiteral("no exit button"));
        return;
    }
    say(QStringLiteral("exit pressed"));
    press(quit);
}

void drive_key(QPointer<QWidget> window) {
    if (window == nullptr) {
        say(QStringLiteral("window gone"));
        return;
    }
    QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : window.data();
    QKeyEvent down(QEvent::KeyPress, Qt::Key_Left, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &down);
    QKeyEvent up(QEvent::KeyRelease, Qt::Key_Left, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &up);
    say(QStringLiteral("key pressed"));
    then(window, [window] { finish(window); });
}

void check_course(QPointer<QWidget> window) {
    if (window == nullptr) {
        say(QStringLiteral("window gone"));
        return;
    }
    QImage course(QString::fromLocal8Bit(qgetenv("ORVIK_PROBE_COURSE")));
    course = course.convertToFormat(QImage::Format_RGB32);
    QPoint at;
    if (course.isNull()) {
        say(QStringLiteral("expected course unreadable"));
    } else if (find_course(grab(window), course, at)) {
        say(QStringLiteral("course shown %1x%2 at %3,%4")
                .arg(course.width())
                .arg(course.height())
                .arg(at.x())
                .arg(at.y()));
        place_robot(window, course, at);
        then(window, [window, course, at] {
            if (window != nullptr) {
                report_robot(window, course, at);
            }
            then(window, [window] { drive_key(window); });
        });
        return;
    } else {
        QImage shown = grab(window);
        say(QStringLiteral("course not shown: window %1x%2, course %3x%4")
                .arg(shown.width())
                .arg(shown.height())
                .arg(course.width())
                .arg(course.height()));
    }
    then(window, [window] { drive_key(window); });
}

void drive(QPointer<QWidget> window) {
    QPushButton* load = window ? button(window, QStringLiteral("Bitmap読み込み")) : nullptr;
    if (load == nullptr) {
        say(QStringLiteral("no load button"));
        return;
    }
    say(QStringLiteral("load pressed"));
    press(load);  // the load command runs once the program reads the click
    then(window, [window] { check_course(window); });
}

class probe : public QObject {
public:
    bool eventFilter(QObject* object, QEvent* event) override {
        if (event->type() != QEvent::Show || !object->isWidgetType()) {
            return false;
        }
        auto* widget = static_cast<QWidget*>(object);
        if (!widget->isWindow()) {
            return false;
        }
        if (widget->objectName() == QLatin1String("message_box")) {
            QString text;
            for (QLabel* label : widget->findChildren<QLabel*>()) {
                text += label->text();
            }
            say(QStringLiteral("message box: ") + text);
            QPointer<QWidget> guarded(widget);
            QMetaObject::invokeMethod(
                widget,
                [guarded] {
                    QPushButton* b = guarded != nullptr ? guarded->findChild<QPushButton*>() : nullptr;
                    if (b != nullptr) {
                        b->click();
                    }
                },
                Qt::QueuedConnection);
            return false;
        }
        if (!m_started && button(widget, QStringLiteral("Bitmap読み込み")) != nullptr) {
            m_started = true;
            QPointer<QWidget> window(widget);
            QMetaObject::invokeMethod(
                widget, [window] { drive(window); }, Qt::QueuedConnection);
        }
        return false;
    }

private:
    bool m_started = false;
};

void start_probe() {
    const char* path = std::getenv("ORVIK_PROBE_REPORT");
    g_report = path != nullptr ? std::fopen(path, "w") : stderr;
    auto* filter = new probe;
    filter->setParent(qApp);
    qApp->installEventFilter(filter);
}

}  // namespace

Q_COREAPP_STARTUP_FUNCTION(start_probe)
