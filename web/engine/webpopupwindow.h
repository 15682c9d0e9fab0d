#pragma once

#include <QWidget>

class QLineEdit;
class QWebEngineProfile;
class WebView;

// A page's pop-up: a read-only address field above one view.
class WebPopupWindow : public QWidget
{
    Q_OBJECT
public:
    explicit WebPopupWindow(QWebEngineProfile *profile);
    WebView *view() const { return m_view; }
    QLineEdit *addressField() const { return m_urlLineEdit; }

private slots:
    void handleGeometryChangeRequested(const QRect &newGeometry);

private:
    QLineEdit *m_urlLineEdit;
    QAction *m_favAction;
    WebView *m_view;
};
