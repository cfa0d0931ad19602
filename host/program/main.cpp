// zenta-host: the stand-in host program. It creates the application and its main window, a
// new drawing (or opens a DXF drawing), loads a plug-in, runs a script and prints the command
// line on standard output.
#include <csignal>
#include <cstdio>
#include <cstring>

#include <QApplication>
#include <QCommandLineParser>
#include <QFileInfo>

#include "interactive.h"
#include "mainwindow.h"
#include "pluginloader.h"
#include "renderer.h"
#include "scriptactions.h"
#include "zhost.h"
#include "zhost_files.h"

namespace {

bool argumentGiven(int argc, char** argv, const char* name)
{
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], name) == 0)
            return true;
    return false;
}

// Headless when asked, or when there is no display to show a window on.
bool decideHeadless(int argc, char** argv)
{
    if (argumentGiven(argc, argv, "--headless"))
        return true;
    if (qgetenv("QT_QPA_PLATFORM") == "offscreen")
        return true;
    return qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")
           && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM");
}

int fail(const QString& message)
{
    std::fprintf(stderr, "zenta-host: %s\n", message.toLocal8Bit().constData());
    return 1;
}

// The bytes of a file name given on the command line as the file system gives them: a name
// that is no UTF-8 does not survive its QString, so the argument it came from is looked up.
std::string rawArgument(int argc, char** argv, const QString& value)
{
    for (int i = argc - 1; i > 0; --i) {
        const QByteArray raw(argv[i]);
        if (QString::fromLocal8Bit(raw) == value)
            return raw.toStdString();
        const qsizetype equals = raw.indexOf('=');
        if (raw.startsWith('-') && equals > 0
            && QString::fromLocal8Bit(raw.mid(equals + 1)) == value)
            return raw.mid(equals + 1).toStdString();
    }
    return QFile::encodeName(value).toStdString();
}

void writeStdout(const std::string& text)
{
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv)
{
    // A file-size limit (ulimit -f) fails a write as a full disk does; its signal would end the
    // host in the middle of a save.
    std::signal(SIGXFSZ, SIG_IGN);
    const bool headless = decideHeadless(argc, argv);
    if (headless)
        qputenv("QT_QPA_PLATFORM", "offscreen");

    // Qt reads options of its own from the command line ("-plugin" among them), so it sees only
    // the program name and the host parses the rest.
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    int qtArgc = 1;
    char* qtArgv[] = {argv[0], nullptr};
    // Qt's own file dialogs, never the desktop's: scripts and tests fill them like any window.
    QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
    QApplication app(qtArgc, qtArgv);
    QApplication::setApplicationName(QStringLiteral("zenta-host"));

    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Stand-in CAD host: loads a plug-in and runs a script."));
    parser.addHelpOption();
    const QCommandLineOption pluginOption(QStringLiteral("plugin"),
                                          QStringLiteral("Plug-in library to load."),
                                          QStringLiteral("PATH"));
    const QCommandLineOption scriptOption(QStringLiteral("script"),
                                          QStringLiteral("Script to run, one action a line."),
                                          QStringLiteral("FILE"));
    const QCommandLineOption headlessOption(QStringLiteral("headless"),
                                            QStringLiteral("Show no window."));
    parser.addOption(pluginOption);
    parser.addOption(scriptOption);
    parser.addOption(headlessOption);
    const QCommandLineOption pngOption(
        QStringLiteral("png"),
        QStringLiteral("At the end, save model space zoomed to its extents as a PNG picture."),
        QStringLiteral("FILE"));
    parser.addOption(pngOption);
    parser.addPositionalArgument(QStringLiteral("drawing"), QStringLiteral("DXF drawing to open."),
                                 QStringLiteral("[drawing]"));
    parser.process(arguments);

    // Read the script before anything runs, so a wrong path changes nothing.
    std::vector<zhost::ScriptLine> scriptLines;
    zhost::ScriptRunner parserOnly;
    if (parser.isSet(scriptOption)) {
        std::string error;
        if (!parserOnly.loadFile(rawArgument(argc, argv, parser.value(scriptOption)), scriptLines,
                                 &error))
            return fail(QString::fromStdString(error));
    }

    HostMainWindow window;
    zhost::setCommandLineSink([&window](const std::string& text) {
        writeStdout(text);
        window.appendCommandLine(QString::fromStdString(text));
    });

    const QStringList positional = parser.positionalArguments();
    const QString drawing = positional.isEmpty() ? QString() : positional.first();
    std::string readError;
    const auto readDrawing = [&] {
        return zhost::openDocument(zhost::pathToWide(rawArgument(argc, argv, drawing)), &readError)
               != nullptr;
    };
    if (drawing.isEmpty())
        zhost::newDocument();
    // A person sees the window at once, also while a large drawing is read.
    const bool forAPerson = !parser.isSet(scriptOption) && !headless;
    bool opened = true;
    if (forAPerson) {
        opened = startForAPerson(window, drawing, readDrawing);
    } else {
        window.showActive();
        opened = drawing.isEmpty() || readDrawing();
    }
    if (!opened)
        return fail(QStringLiteral("cannot open drawing \"%1\": %2")
                        .arg(drawing, QString::fromStdString(readError)));

    PluginLoader plugin;
    if (parser.isSet(pluginOption)) {
        QString error;
        if (!plugin.load(parser.value(pluginOption), &error))
            return fail(error);
        plugin.initialise();
        zhost::runQueuedCommands();
    }

    int status = 0;
    if (parser.isSet(scriptOption)) {
        status = runHostScript(scriptLines);
    } else if (forAPerson) {
        // A person at the drawing view and the command line.
        runInteractive(window);
    }
    if (parser.isSet(pngOption)) {
        AcApDocument* doc = zhost::currentDocument();
        QString error;
        if (!DrawingRenderer::saveModelSpacePng(doc ? doc->database() : nullptr,
                                                rawArgument(argc, argv, parser.value(pngOption)),
                                                QSize(1600, 1200), RenderStyle(), &error))
            status = fail(QStringLiteral("cannot save the picture: %1").arg(error));
    }

    plugin.unload();
    zhost::runQueuedCommands();
    zhost::setCommandLineSink(nullptr);
    zhost::closeAllDocuments();
    return status;
}
