#pragma once
#include <QObject>
#include <QString>

// The application hint: one text for the whole program, "short|long", whose long part the
// host window shows in its status bar (hintChanged). The shell tree's item menu sets it to the
// help of the command under the pointer; the project editor shows it. Process-wide like the
// application it belongs to; made on first use in the GUI thread.
class ApplicationHint : public QObject {
    Q_OBJECT
  public:
    static ApplicationHint& instance();
    [[nodiscard]] const QString& hint() const { return m_hint; }
    void setHint(const QString& hint);
    // The part after the first "|", or the whole text without one.
    [[nodiscard]] static QString longHint(const QString& hint);

  signals:
    void hintChanged(const QString& hint);

  private:
    QString m_hint;
};
