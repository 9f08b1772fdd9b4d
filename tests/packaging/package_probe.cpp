// Loaded into the installed program (LD_PRELOAD) by the package check, to act
// as its user on the offscreen platform: presses the load button, says whether
// the window then shows the expected course and which message boxes appeared,
// places the robot on the road, presses one arrow key (two lines in the log)
// and ends the program with its own exit button. The program itself is the
// packaged one, unchanged.
//
// ORVIK_PROBE_REPORT names the file for the findings, one per line;
// ORVIK_PROBE_COURSE the course file the window should show.
#include <QAbstractButton>
#include <QApplication>
#include <QImage>
#include <QKeyEvent>
#include <QMessageBox>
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

// A left click on a road pixel away from the course's edges, so that the
// robot's look-ahead stays on the course; the window should then show the
// robot's green body there.
void place_robot(QWidget* window, const QImage& course, QPoint at) {
    const int margin = 2;
    for (int y = margin; y < course.height() - margin; ++y) {
        for (int x = margin; x < course.width() - margin; ++x) {
            if ((course.pixel(x, y) & 0xFFFFFFu) != 0xFF0000u) {
                continue;
            }
            QPoint point = at + QPoint(x, y);
            QWidget* target = window->childAt(point) ? window->childAt(point) : window;
            QPoint local = target->mapFrom(window, point);
            QPoint global = window->mapToGlobal(point);
            QMouseEvent press(QEvent::MouseButtonPress, local, global, Qt::LeftButton, Qt::LeftButton,
                              Qt::NoModifier);
            QCoreApplication::sendEvent(target, &press);
            QMouseEvent release(QEvent::MouseButtonRelease, local, global, Qt::LeftButton, Qt::NoButton,
                                Qt::NoModifier);
            QCoreApplication::sendEvent(target, &release);
            QRgb shown = grab(window).pixel(point) & 0xFFFFFFu;
            say(QStringLiteral("robot %1 at %2,%3")
                    .arg(shown == 0x00FF00u ? QStringLiteral("placed") : QStringLiteral("not shown"))
                    .arg(x)
                    .arg(y));
            return;
        }
    }
    say(QStringLiteral("no road on the course"));
}

void drive(QPointer<QWidget> window) {
    QPushButton* load = window ? button(window, QStringLiteral("Bitmap読み込み")) : nullptr;
    if (load == nullptr) {
        say(QStringLiteral("no load button"));
        return;
    }
    say(QStringLiteral("load pressed"));
    load->click();  // the load command runs here, message boxes included
    if (window == nullptr) {
        say(QStringLiteral("window gone"));
        return;
    }
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();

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
    } else {
        QImage shown = grab(window);
        say(QStringLiteral("course not shown: window %1x%2, course %3x%4")
                .arg(shown.width())
                .arg(shown.height())
                .arg(course.width())
                .arg(course.height()));
    }

    QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : window.data();
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Left, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Left, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &release);
    say(QStringLiteral("key pressed"));

    QPushButton* quit = button(window, QStringLiteral("終了"));
    if (quit == nullptr) {
        say(QStringLiteral("no exit button"));
        return;
    }
    say(QStringLiteral("exit pressed"));
    quit->click();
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
        if (auto* box = qobject_cast<QMessageBox*>(widget)) {
            say(QStringLiteral("message box: ") + box->text());
            QPointer<QMessageBox> guarded(box);
            QMetaObject::invokeMethod(
                box,
                [guarded] {
                    if (guarded == nullptr) {
                        return;
                    }
                    QAbstractButton* b = guarded->defaultButton();
                    if (b == nullptr && !guarded->buttons().isEmpty()) {
                        b = guarded->buttons().first();
                    }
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
