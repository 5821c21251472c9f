#pragma once

#include <QHash>
#include <QString>
#include <QWidget>
#include <chrono>
#include <functional>
#include <string>
#include <string_view>

#include "app/window/form_service.h"
#include "platform/window_system.h"

class QWebEngineView;

namespace app {

// The script maker's one main window. Its controls are created from the form
// table (main_window_form.cpp) and addressed by their form names, which are
// also their Qt object names ("编辑框8", "组合框1", "超文本浏览框1", ...).
//
// The form operations that the rooms below the window use are its
// FormService (form_service.h, which says how names and texts are read);
// the placing and sizing operations here are the window's own. The buttons
// and keys get their handlers from the program's start (app/start/), not
// from the window.
class MainWindow : public QWidget, public FormService {
    Q_OBJECT

public:
    static constexpr int kOuterWidth = 695;
    static constexpr int kOuterHeight = 587;
    static constexpr int kMaxControlExtent = 32627;

    explicit MainWindow(QWidget* parent = nullptr);
    ~MainWindow() override;

    std::string controlText(std::string_view name) const override;
    void setControlText(std::string_view name, std::string_view text) override;
    void appendControlText(std::string_view name, std::string_view text) override;
    int comboSelection(std::string_view name) const override;
    std::string comboItemText(std::string_view name, int index) const override;
    // Left or top edge relative to the control's parent (window or group box).
    int controlLeft(std::string_view name) const;
    int controlTop(std::string_view name) const;
    // Change one dimension, keeping position and the other one. The value is
    // clamped to 0..32627.
    void setControlWidth(std::string_view name, int width);
    void setControlHeight(std::string_view name, int height);
    // Size of the client area; 0 x 0 while minimised.
    int clientWidth() const;
    int clientHeight() const;
    void setAlwaysOnTop(bool onTop) override;
    bool isAlwaysOnTop() const { return alwaysOnTop_; }
    platform::WindowHandle controlHandle(std::string_view name) const override;
    void showMessage(std::string_view text) const override;

    bool hasUnsavedScript() const override;
    // Also emits scriptBoxStored.
    void markScriptBoxStored() override;
    void whenScriptBoxStored(QObject* context, std::function<void()> react) override;

    // Fits the help box and the browser to the client area; runs on every
    // size or state change.
    void applyLayout();

    QWidget* control(std::string_view name) const override;
    QWebEngineView* browser() const override;
    QWidget& formWidget() override { return *this; }
    const QWidget& formWidget() const override { return *this; }

    // Before the first showing, sizes the client area for the frame the
    // window manager says it will add.
    void setVisible(bool visible) override;
    // How long a window about to be shown waits for that estimate (500 ms
    // by default); with 0 it is shown without one and fitted after, as
    // under a window manager that gives none. Returns the bound before.
    static std::chrono::milliseconds setFrameEstimateBound(std::chrono::milliseconds bound);

signals:
    void scriptBoxStored();

protected:
    bool event(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    friend void buildForm(MainWindow& window);
    void addControl(QWidget* control);
    void fitOuterFrame();

    QHash<QString, QWidget*> controls_;
    QWebEngineView* browser_ = nullptr;
    bool frameEstimateAsked_ = false;
    bool frameFitted_ = false;
    bool alwaysOnTop_ = false;
    std::string storedScript_;  // the script box as last saved or opened
};

// Creates the controls of the form table on `window` (main_window_form.cpp).
void buildForm(MainWindow& window);

}  // namespace app
