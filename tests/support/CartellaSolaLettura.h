#pragma once

#include <QByteArray>
#include <QStringList>
#include <QString>
#include <QTemporaryDir>

namespace melvorn::test {

// A folder where no file can be made or replaced, for the destinations that
// must fail cleanly there: a fresh folder without write permission holding
// an earlier file. A user whom permissions do not stop (root) writes there
// anyway; a read-only file system (/sys) stands in then, without an earlier
// file. valid() false, with why(), when neither is at hand.
class CartellaSolaLettura
{
public:
    static inline const QByteArray kPrima = "il file di prima";

    // nomeFile: the earlier file's name in the folder.
    explicit CartellaSolaLettura(const QString &nomeFile);
    ~CartellaSolaLettura();
    CartellaSolaLettura(const CartellaSolaLettura &) = delete;
    CartellaSolaLettura &operator=(const CartellaSolaLettura &) = delete;

    bool valid() const { return !m_percorso.isEmpty(); }
    const QString &why() const { return m_why; }
    const QString &percorso() const { return m_percorso; }
    // The earlier file's path, empty when the folder has none.
    const QString &filePrima() const { return m_filePrima; }
    // Every name in the folder, when it is ours; else empty.
    QStringList contenuto() const;
    // The sentence of a file refused in this folder, as the writers say it:
    // "Impossibile scrivere nella cartella "<folder>": " and the cause
    // (permission denied here, a read-only file system for /sys).
    bool rifiuto(const QString &testo) const;

private:
    QTemporaryDir m_dir;
    QString m_percorso;
    QString m_filePrima;
    QString m_why;
};

} // namespace melvorn::test
