#pragma once

#include "platform/ScritturaFile.h"

#include <QDate>
#include <QString>
#include <QTime>

#include <cstdint>
#include <memory>
#include <stdexcept>

struct lxw_workbook;
struct lxw_worksheet;
struct lxw_format;

// One sheet written row by row for our spreadsheet libraries.
namespace foglio {

// A failure meant for the user.
class Errore : public std::runtime_error
{
public:
    explicit Errore(const QString &messaggio) : std::runtime_error(messaggio.toStdString()), m_messaggio(messaggio) {}
    const QString &messaggio() const { return m_messaggio; }

private:
    QString m_messaggio;
};

// Shows the text in an error box, or logs it where there is no application
// with windows to show it.
void Avvisa(const QString &testo);

enum class Formato { Xls, Xlsx };

// A workbook of one sheet, written by libxlsxwriter in constant-memory mode
// (rows in order, each written out when the next begins) in a working
// folder of ours beside the target (file::CartellaDiLavoro). Concludi
// converts it to XLS by the office suite when asked and only then gives it
// the target's name, as a file written whole; a sheet that dies before
// that leaves nothing behind (a killed run's folder goes at the next write
// in that folder).
class TFoglio
{
public:
    // Throws Errore when the target's folder cannot be written.
    TFoglio(const QString &Destinazione, Formato formato);
    ~TFoglio();
    TFoglio(const TFoglio &) = delete;
    TFoglio &operator=(const TFoglio &) = delete;

    // Rows the format holds, the header included.
    std::int64_t RigheMassime() const;
    // Throws Errore when the cell is beyond RigheMassime or the format's last column.
    void Testo(std::int64_t riga, int colonna, const QString &testo);
    void Numero(std::int64_t riga, int colonna, double valore);
    void Booleano(std::int64_t riga, int colonna, bool valore);
    void Data(std::int64_t riga, int colonna, const QDate &data);
    void Ora(std::int64_t riga, int colonna, const QTime &ora);
    void DataOra(std::int64_t riga, int colonna, const QDate &data, const QTime &ora);
    // Writes the workbook out, converts it and puts it in place. Throws Errore.
    void Concludi();

private:
    void controllaCella(std::int64_t riga, int colonna) const;
    void controlla(int esito) const;

    QString m_destinazione;
    Formato m_formato;
    melvorn::file::CartellaDiLavoro m_cartella;
    QString m_xlsx;
    QByteArray m_tmp;
    lxw_workbook *m_libro = nullptr;
    lxw_worksheet *m_foglio = nullptr;
    lxw_format *m_formatoData = nullptr;
    lxw_format *m_formatoOra = nullptr;
    lxw_format *m_formatoDataOra = nullptr;
};

} // namespace foglio
