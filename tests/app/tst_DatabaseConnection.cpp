#include "DatabaseError.h"
#include "PgTestDatabase.h"
#include "WindowDatabase.h"
#include "WindowFixture.h"
#include "frmDatabaseConnection.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

using namespace corvanth;
using namespace corvanth::testing;

// The window's database setting: read at start-up (a server that cannot be reached falls back to the
// local file, saying so) and edited in Advanced > Database Connection….
class DatabaseConnectionTest : public QObject {
    Q_OBJECT

    QTemporaryDir settingsDir_;

private slots:
    void init() { ScratchSettings(settingsDir_.path()); }

    void aServerThatCannotBeReachedFallsBackToTheLocalFile() {
        SettingsStore().SaveRegString(QString::fromLatin1(kDatabaseSetting),
                                      QStringLiteral("postgresql://nobody@/corvanth?host=/nonexistent"));
        WindowFixture f(GameLog(1));
        QCOMPARE(f.prompter.asked.size(), std::size_t{1});
        const auto& told = f.prompter.asked.front();
        QVERIFY2(told.text.contains(QStringLiteral("could not be opened")), qPrintable(told.text));
        QVERIFY2(told.text.contains(QStringLiteral("uses the local file instead")), qPrintable(told.text));
        QVERIFY(f.w.database().IsOpen());
        QCOMPARE(f.w.mAdvanced->actions().last()->text(), QStringLiteral("Database Connection\u2026"));
        QCOMPARE(QString::fromStdString(f.w.database().Path()), f.dataFile(identity::DatabaseFileName));
    }

    // libpq's message, several lines with a tab before the second, shows whole in the shown dialog:
    // no line indented, the label as tall as its wrapped text and inside the dialog.
    void aFailedTestShowsTheWholeMessage() {
        SettingsStore settings;
        ScriptedPrompter prompter;
        frmDatabaseConnection dialog(settings, prompter, settingsDir_.filePath(QStringLiteral("local.db")));
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        dialog.txtConnection->setText(QStringLiteral("postgresql://nobody@/x?host=/nonexistent"));
        dialog.cmdTest->click();
        QCoreApplication::sendPostedEvents(); // the layout's request to fit the new text
        const QLabel& shown = *dialog.lblTest;
        QVERIFY2(shown.text().startsWith(QStringLiteral("cannot connect")), qPrintable(shown.text()));
        QVERIFY2(shown.text().contains(QLatin1Char('\n')), qPrintable(shown.text()));
        QVERIFY2(shown.height() >= shown.heightForWidth(shown.width()),
                 qPrintable(QStringLiteral("%1 px high, the text needs %2")
                                .arg(shown.height())
                                .arg(shown.heightForWidth(shown.width()))));
        QVERIFY(dialog.rect().contains(shown.geometry()));
        for (const QString& line : shown.text().split(QLatin1Char('\n')))
            QVERIFY2(line == line.trimmed() && !line.contains(QLatin1Char('\t')), qPrintable(line));
    }

    void theDialogTestsStoresAndRefusesPasswords() {
        test::PgTestDatabase server;
        SettingsStore settings;
        ScriptedPrompter prompter;
        frmDatabaseConnection dialog(settings, prompter, settingsDir_.filePath(QStringLiteral("local.db")));
        const QString location = QString::fromStdString(server.location());
        dialog.txtConnection->setText(location);
        dialog.cmdTest->click();
        QCOMPARE(dialog.lblTest->text(), QStringLiteral("Connected: 0 rows"));

        // A secret is refused (every way of spelling one: DatabaseLocations in NamesDatabaseTest).
        dialog.txtConnection->setText(QStringLiteral("postgresql://admin:hunter2@db.example/corvanth"));
        dialog.cmdOK->click();
        QCOMPARE(settings.GetRegString(QString::fromLatin1(kDatabaseSetting), QStringLiteral("unset")),
                 QStringLiteral("unset"));
        QCOMPARE(prompter.asked.size(), std::size_t{1});
        QVERIFY2(!prompter.asked.back().text.contains(QStringLiteral("hunter2")),
                 qPrintable(prompter.asked.back().text));
        dialog.txtConnection->setText(location);
        dialog.cmdOK->click();
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QCOMPARE(settings.GetRegString(QString::fromLatin1(kDatabaseSetting), QString()), location);

        // The next start-up opens the server the setting names.
        WindowFixture f(GameLog(1));
        QVERIFY(f.prompter.asked.empty());
        QCOMPARE(QString::fromStdString(f.w.database().Path()), location);
    }
};

QTEST_MAIN(DatabaseConnectionTest)
#include "tst_DatabaseConnection.moc"
