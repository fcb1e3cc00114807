/*
 * A modal folder chooser. The combo lists the root paths of the mounted volumes. The list shows
 * the open folder's chain from its mount point down, indented, then its subfolders. SetDirectory
 * is the only way in: the constructor, a drive choice and an activated list item all call it. It
 * picks the mount point and then refills the list through fillFolders, which reads m_directory and
 * the combo's current item. Each entry keeps its full path under PathRole, so opening an entry
 * never has to parse the indented text.
 */
#include "dialogs/SelectDirectoryForm.h"

#include "dialogs/DesktopCenter.h"
#include "platform/Paths.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QStorageInfo>
#include <QStyle>
#include <QVBoxLayout>

#include <algorithm>

namespace melvorn::dialogs {

namespace {

// Combo items and list items both store their full path under this role.
constexpr int PathRole = Qt::UserRole;

// The mount point whose folder tree holds the folder.
QString mountPointOf(const QString &folder, const QStringList &mountPoints)
{
    // Starts from "/" so that a folder under no listed root falls back to the root. The longest
    // matching root wins: for "/home/a" with roots "/", "/ho" and "/home", "/ho" fails the prefix
    // test on "/ho/", so "/home" is chosen.
    QString best = QStringLiteral("/");
    for (const QString &root : mountPoints) {
        const bool inside = root == QLatin1String("/") || folder == root || folder.startsWith(root + QLatin1Char('/'));
        if (inside && root.size() > best.size())
            best = root;
    }
    return best;
}

} // namespace

TSelectDirectoryForm::TSelectDirectoryForm(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("SelectDirectoryForm"));
    setWindowTitle(QStringLiteral("Selezione directory"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint
                   | Qt::WindowCloseButtonHint);
    resize(482, 594);

    auto *panelTop = new QWidget(this);
    auto *labelDrive = new QLabel(QStringLiteral("Unità disco:"), panelTop);
    DriveComboBoxSelDir = new QComboBox(panelTop);
    DriveComboBoxSelDir->setObjectName(QStringLiteral("DriveComboBoxSelDir"));
    labelDrive->setBuddy(DriveComboBoxSelDir);
    auto *topLayout = new QHBoxLayout(panelTop);
    topLayout->addWidget(labelDrive);
    topLayout->addWidget(DriveComboBoxSelDir, 1);

    DirectoryListBoxSelDir = new QListWidget(this);
    DirectoryListBoxSelDir->setObjectName(QStringLiteral("DirectoryListBoxSelDir"));

    auto *panelBottom = new QWidget(this);
    ButtonOk = new QPushButton(QStringLiteral("Ok"), panelBottom);
    ButtonOk->setObjectName(QStringLiteral("ButtonOk"));
    ButtonOk->setDefault(true);
    ButtonCancel = new QPushButton(QStringLiteral("Cancel"), panelBottom);
    ButtonCancel->setObjectName(QStringLiteral("ButtonCancel"));
    auto *bottomLayout = new QHBoxLayout(panelBottom);
    bottomLayout->addStretch(1);
    bottomLayout->addWidget(ButtonOk);
    bottomLayout->addWidget(ButtonCancel);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(panelTop);
    layout->addWidget(DirectoryListBoxSelDir, 1);
    layout->addWidget(panelBottom);

    connect(ButtonOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(ButtonCancel, &QPushButton::clicked, this, &QDialog::reject);
    // activated fires only when the user picks an item, not when SetDirectory calls
    // setCurrentIndex, so choosing a drive does not trigger itself again.
    connect(DriveComboBoxSelDir, &QComboBox::activated, this,
            [this](int index) { SetDirectory(DriveComboBoxSelDir->itemData(index, PathRole).toString()); });
    connect(DirectoryListBoxSelDir, &QListWidget::itemActivated, this, &TSelectDirectoryForm::openItem);

    fillDrives();
    // Starts at the process's current folder. SelezionaDirectory can replace this before exec.
    SetDirectory(QDir::currentPath());
    CentraSulDesktop(this);
}

void TSelectDirectoryForm::fillDrives()
{
    QStringList roots;
    for (const QStorageInfo &volume : QStorageInfo::mountedVolumes())
        if (volume.isValid() && volume.isReady())
            roots << QDir::cleanPath(volume.rootPath());
    // "/" is always in the combo, so the "/" that mountPointOf falls back to always has an index.
    if (!roots.contains(QStringLiteral("/")))
        roots << QStringLiteral("/");
    roots.removeDuplicates();
    std::sort(roots.begin(), roots.end());
    DriveComboBoxSelDir->clear();
    for (const QString &root : roots)
        DriveComboBoxSelDir->addItem(root, root);
}

void TSelectDirectoryForm::SetDirectory(const QString &Cartella)
{
    // A relative path is resolved against the current folder and then cleaned, which removes "."
    // and ".." parts and any trailing "/".
    QString folder = QDir::cleanPath(QDir(QDir::currentPath()).absoluteFilePath(paths::toLocalPath(Cartella)));
    // Climbs to the nearest existing parent: "/tmp/x/y" with only "/tmp" present ends at "/tmp".
    // The test on "/" ends the loop even when nothing along the path exists.
    while (!QFileInfo(folder).isDir() && folder != QLatin1String("/"))
        folder = QFileInfo(folder).path();
    m_directory = folder;

    QStringList roots;
    for (int i = 0; i < DriveComboBoxSelDir->count(); ++i)
        roots << DriveComboBoxSelDir->itemData(i, PathRole).toString();
    // The roots are read back from the combo, so the chosen index always matches an entry the user
    // can see.
    DriveComboBoxSelDir->setCurrentIndex(int(roots.indexOf(mountPointOf(folder, roots))));
    fillFolders();
}

void TSelectDirectoryForm::fillFolders()
{
    const QString root = DriveComboBoxSelDir->currentData(PathRole).toString();
    QStringList chain; // the open folder and its parents up to the mount point
    // Climbs with QFileInfo::path until it reaches the mount point or "/". For "/home/a/b" under
    // "/home" the chain is "/home", "/home/a", "/home/a/b". The check on "/" is needed because the
    // parent of "/" is "/" itself.
    for (QString f = m_directory;; f = QFileInfo(f).path()) {
        chain.prepend(f);
        if (f == root || f == QLatin1String("/"))
            break;
    }

    DirectoryListBoxSelDir->clear();
    const QIcon openIcon = style()->standardIcon(QStyle::SP_DirOpenIcon);
    const QIcon closedIcon = style()->standardIcon(QStyle::SP_DirIcon);
    const auto add = [this](const QIcon &icon, const QString &text, const QString &path, int level) {
        // Two spaces of indent per level show the depth in plain text.
        auto *item = new QListWidgetItem(icon, QString(level * 2, QLatin1Char(' ')) + text, DirectoryListBoxSelDir);
        item->setData(PathRole, path);
        return item;
    };
    QListWidgetItem *current = nullptr;
    for (int level = 0; level < chain.size(); ++level) {
        const QString &path = chain[level];
        // The first entry shows the full mount-point path and deeper entries show only their
        // folder name. current ends on the open folder, which is selected below.
        current = add(openIcon, level == 0 ? path : QFileInfo(path).fileName(), path, level);
    }
    // Without QDir::Hidden, hidden folders are left out. Names are sorted without regard to case.
    const QStringList children = QDir(m_directory).entryList(QDir::Dirs | QDir::NoDotAndDotDot,
                                                             QDir::Name | QDir::IgnoreCase);
    for (const QString &child : children)
        add(closedIcon, child, QDir(m_directory).filePath(child), int(chain.size()));
    DirectoryListBoxSelDir->setCurrentItem(current);
}

void TSelectDirectoryForm::openItem(QListWidgetItem *item)
{
    if (item)
        SetDirectory(item->data(PathRole).toString());
}

bool SelezionaDirectory(QString &Cartella)
{
    TSelectDirectoryForm form;
    if (!Cartella.isEmpty())
        form.SetDirectory(Cartella);
    if (form.exec() != QDialog::Accepted)
        return false;
    Cartella = form.Directory();
    return true;
}

} // namespace melvorn::dialogs
