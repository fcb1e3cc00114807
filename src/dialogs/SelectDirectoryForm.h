#pragma once

#include <QDialog>

class QComboBox;
class QListWidget;
class QListWidgetItem;
class QPushButton;

namespace melvorn::dialogs {

// The modal folder chooser. The drive list holds the mount points; the
// folder list shows the open folder's path from its mount point down and its
// sub-folders (double-click or Enter opens one).
class TSelectDirectoryForm : public QDialog
{
    Q_OBJECT

public:
    explicit TSelectDirectoryForm(QWidget *parent = nullptr);

    // The open folder, without a trailing "/" (the root stays "/").
    QString Directory() const { return m_directory; }
    // Opens the folder (a missing one: its nearest existing parent) and
    // selects its mount point in the drive list.
    void SetDirectory(const QString &Cartella);

    QComboBox *DriveComboBoxSelDir = nullptr;
    QListWidget *DirectoryListBoxSelDir = nullptr;
    QPushButton *ButtonOk = nullptr;
    QPushButton *ButtonCancel = nullptr;

private:
    void fillDrives();
    void fillFolders();
    void openItem(QListWidgetItem *item);

    QString m_directory;
};

// Shows the chooser on Cartella (the current folder when empty); on OK
// Cartella becomes the chosen folder and the result is true; on Cancel
// Cartella is left as it was.
bool SelezionaDirectory(QString &Cartella);

} // namespace melvorn::dialogs
