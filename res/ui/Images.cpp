/*
 * Turns resource and command numbers into pictures compiled into the program as Qt resources.
 * Icon, CommandIcon and Gif look a number up in a small table of file names without endings, build
 * a path under :/zintrax/images/ and load it from there; a number without an entry gives a null
 * icon or empty bytes. The code that loads a picture calls EnsureResources first, because the
 * resources of a static library must be registered before their paths can be found.
 */
#include "res/ui/Images.h"

#include <QFile>
#include <QString>

#include <iterator>

// The resources live in this static library; naming their initialiser here pulls them into every
// program that asks for a picture. Q_INIT_RESOURCE must stand outside any namespace.
static void InitImageResources()
{
    // The name must be that of the resource list, zintrax_pictures.qrc; Qt derives the
    // initialiser's name from it.
    Q_INIT_RESOURCE(zintrax_pictures);
}

namespace res::ui {
namespace {

struct CNamedPicture {
    int id;
    const char* name;
};

constexpr CNamedPicture kIcons[] = {
    {148, "sort-ascending"},
    {149, "sort-descending"},
    {155, "type-iso"},
    {156, "type-fcd"},
    {157, "type-vcd"},
    {158, "type-cdi"},
    {159, "type-vdi"},
    {160, "type-vaporcd"},
    {162, "drive-fantom"},
    {163, "drive-loop"},
    {165, "browse"},
    {205, "mark-unchanged"},
    {206, "mark-emptied"},
    {207, "mark-replaced"},
    {222, "browse-folder"},
};

constexpr CNamedPicture kCommands[] = {
    {57600, "new"},
    {57601, "open"},
    {57602, "close"},
    {57603, "save"},
    {32780, "build"},
    {32776, "add-contents"},
    {32775, "add-directory"},
    {32774, "add-files"},
    {32835, "add-empty-directory"},
    {32836, "add-empty-file"},
    {32778, "delete"},
    {32794, "properties"},
    {32840, "up"},
    {32806, "statistics"},
    {32788, "options"},
    {32771, "large-icons"},
    {32772, "small-icons"},
    {59410, "list"},
    {32782, "details"},
    {57664, "about"},
    {57665, "exit"},
    {32880, "extract"},
    {57641, "replace"},
    {32839, "empty"},
    {57643, "restore"},
    {32837, "refresh"},
    {32777, "move"},
    {32859, "update"},
    {32843, "image-editor"},
    {32842, "converter"},
    {32864, "assistant"},
    {57670, "help"},
    {32865, "forum"},
};

constexpr CNamedPicture kGifs[] = {
    {216, "about-disc"},
    {217, "about-banner"},
};

void EnsureResources()
{
    // The function-local static runs the initialiser on the first call alone, so callers may come
    // here before each picture.
    static const bool initialised = (InitImageResources(), true);
    (void)initialised;
}

template <std::size_t N>
const char* NameOf(const CNamedPicture (&table)[N], int id)
{
    for (const CNamedPicture& entry : table)
        if (entry.id == id)
            return entry.name;
    return nullptr;
}

QString PicturePath(const QString& file)
{
    return QStringLiteral(":/zintrax/images/") + file;
}

QIcon SmallIcon(const QString& file)
{
    EnsureResources();
    QIcon icon;
    icon.addFile(PicturePath(file + QStringLiteral(".png")), QSize(16, 16));
    return icon;
}

// The program icons come in the sizes of a window's caption, the task bar and the desktop.
QIcon ProgramIcon(const QString& name)
{
    EnsureResources();
    QIcon icon;
    // For "builder" this adds builder-16.png, builder-32.png and builder-48.png, so Qt can choose
    // by size.
    for (int size : {16, 32, 48})
        icon.addFile(PicturePath(QStringLiteral("%1-%2.png").arg(name).arg(size)), QSize(size, size));
    return icon;
}

}  // namespace

QIcon Icon(int id)
{
    // These four have a picture per size and are handled before the table, which holds the icons
    // with just a 16 x 16 one.
    if (id == 128)
        return ProgramIcon(QStringLiteral("builder"));
    if (id == 129)
        return ProgramIcon(QStringLiteral("explorer"));
    if (id == 130)
        return ProgramIcon(QStringLiteral("converter"));
    if (id == 131)
        return ProgramIcon(QStringLiteral("assistant"));
    const char* name = NameOf(kIcons, id);
    return name ? SmallIcon(QString::fromLatin1(name)) : QIcon();
}

QIcon DiscIcon()
{
    return SmallIcon(QStringLiteral("disc"));
}

QIcon CommandIcon(int command)
{
    const char* name = NameOf(kCommands, command);
    return name ? SmallIcon(QStringLiteral("commands/") + QString::fromLatin1(name)) : QIcon();
}

QByteArray Gif(int id)
{
    const char* name = NameOf(kGifs, id);
    // Returning here also keeps a null name away from the path below.
    if (!name)
        return {};
    EnsureResources();
    QFile file(PicturePath(QString::fromLatin1(name) + QStringLiteral(".gif")));
    // A file that cannot be opened gives the same empty result as an unknown id.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

}  // namespace res::ui
