#pragma once

#include "mainwindow/mainform.h"

#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <memory>

namespace qm::test {

// A real main window started against a temporary settings folder and a
// temporary program folder holding the shipped files.
class MainFormFixture
{
public:
    MainFormFixture();
    ~MainFormFixture();

    QString configDir() const { return m_config.path(); }
    QString iniPath() const { return m_config.path() + QStringLiteral("/quillcfg.ini"); }
    // The program folder, ending with "/".
    QString progDir() const { return m_prog.path() + QLatin1Char('/'); }

    // Lines added to [Settings] before start (key=value, as stored).
    void setSetting(const QString &key, const QString &value);
    // Writes the settings file as given (replacing the fixture's own); "%1"
    // in the text stands for the program folder.
    void writeIni(const QString &text);
    bool hasIni() const;

    // Constructs the window and runs the start-up. The start pages default to
    // fixture addresses (never a real service) unless setSetting overrides them.
    MainForm *start(const QStringList &commandLine = {});
    // Runs the start-up again on the settings file as the last run left it.
    MainForm *startAgain(const QStringList &commandLine = {});
    // The same without writing any settings file (the very first run).
    MainForm *startWithoutIni(const QStringList &commandLine = {});
    MainForm *form() const { return m_form.get(); }

    // Closes the window (runs the shut-down) and deletes it.
    void close();

    QString readIni() const;
    QString iniValue(const QString &section, const QString &key) const;

private:
    void writeDefaultIni();

    QTemporaryDir m_config;
    QTemporaryDir m_prog;
    QList<QPair<QString, QString>> m_settings;
    QString m_rawIni;
    bool m_raw = false;
    std::unique_ptr<MainForm> m_form;
    QByteArray m_oldConfigHome;
};

// The environment for a quillmain of the fixture's folders run as its own
// process on the X display: no splash, no sandbox, the browser reaching only
// the fixture server.
QProcessEnvironment mainProgramEnvironment(const MainFormFixture &files, const QString &display);

// Opens the address book at path as the book list does.
void openAddressBook(MainForm *m, const QString &path);

} // namespace qm::test
