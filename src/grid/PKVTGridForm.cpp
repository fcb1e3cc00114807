/*
 * A dialog that edits a grid's stored layout rows for one project, situation and user, read from a
 * table the caller names. ModelloAspetto shows the rows of a buffered query and writes each edit
 * to it at once with edit, setValue and post, all inside the dialog's own transaction. Only Chiudi
 * commits; done rolls back every other way of closing. Colours can be typed, picked in a colour
 * dialog or cleared to null. GrigliaAspetto hands over a cell still being edited before the
 * commit. CaricaGriglia builds both the select and the update statement, which finds a row by its
 * Posizione.
 */
#include "grid/PKVTGridForm.h"

#include "dbutil/BufferedQuery.h"
#include "dbutil/Database.h"
#include "dbutil/DbError.h"
#include "dbutil/Transaction.h"
#include "grid/AspettoGriglia.h"
#include "platform/Colori.h"
#include "platform/Messages.h"

#include <QAbstractTableModel>
#include <QApplication>
#include <QBrush>
#include <QColorDialog>
#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace melvorn {

namespace {

// Upper-case, matching the names Ricarica builds, so comparisons do not depend on the select's
// case.
const QString kNomeCampo = QStringLiteral("NOMECAMPO");
const QString kColore = QStringLiteral("COLORECOLONNA");
const QString kPosizione = QStringLiteral("POSIZIONE");

// The layout rows as a table: every field of the select, NOMECAMPO and
// POSIZIONE read-only; each change is posted at once in the dialog's
// transaction. COLORECOLONNA shows as the colour it holds.
class ModelloAspetto final : public QAbstractTableModel
{
public:
    ModelloAspetto(db::BufferedQuery &query, QWidget *vista) : QAbstractTableModel(vista), m_q(query), m_vista(vista) {}

    // The field list is rebuilt inside a reset so the view never reads a stale list. With a closed
    // query the model has no columns and no rows.
    void Ricarica()
    {
        beginResetModel();
        m_campi.clear();
        if (m_q.isOpen())
            for (const db::ColumnInfo &c : m_q.columns())
                m_campi << (c.alias.isEmpty() ? c.name : c.alias).toUpper();
        endResetModel();
    }

    int rowCount(const QModelIndex &parent = {}) const override
    {
        return parent.isValid() || !m_q.isOpen() ? 0 : m_q.rowCount();
    }
    int columnCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : int(m_campi.size()); }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section < m_campi.size())
            return m_campi[section];
        return QAbstractTableModel::headerData(section, orientation, role);
    }

    Qt::ItemFlags flags(const QModelIndex &index) const override
    {
        if (!index.isValid())
            return Qt::NoItemFlags;
        const QString &campo = m_campi[index.column()];
        const Qt::ItemFlags base = Qt::ItemIsSelectable | Qt::ItemIsEnabled;
        // NOMECAMPO and POSIZIONE are read-only. POSIZIONE is also the key the update statement
        // uses to find the row.
        return campo == kNomeCampo || campo == kPosizione ? base : base | Qt::ItemIsEditable;
    }

    QVariant data(const QModelIndex &index, int role) const override
    {
        if (!index.isValid() || index.row() >= rowCount())
            return {};
        const db::Value &v = m_q.value(index.row(), index.column());
        const bool colore = m_campi[index.column()] == kColore;
        switch (role) {
        case Qt::DisplayRole:
            // The colour column shows no text, only its background, and null values show as empty.
            return colore || v.isNull() ? QVariant() : QVariant(db::displayText(v));
        case Qt::EditRole:
            if (v.isNull())
                return {};
            // Integers go to the editor as 64-bit numbers, other values as text.
            if (v.type() == db::Value::Type::Int)
                return QVariant(qlonglong(v.toInt64()));
            return v.toString();
        case Qt::BackgroundRole:
            // The cast to uint32 brings a negative stored colour back to unsigned form: -1 becomes
            // 0xFFFFFFFF.
            if (colore && !v.isNull())
                return QBrush(colori::toQColor(std::uint32_t(v.toInt64()), m_vista->palette()));
            return {};
        default: return {};
        }
    }

    bool setData(const QModelIndex &index, const QVariant &valore, int role) override
    {
        if (role != Qt::EditRole || !(flags(index) & Qt::ItemIsEditable))
            return false;
        db::Value nuovo;
        // An invalid value or empty text is written as null.
        if (valore.isValid() && !(valore.userType() == QMetaType::QString && valore.toString().isEmpty())) {
            // A caption is cut to the column's declared length, so 40 characters in a 31-character
            // column keep 31.
            if (m_campi[index.column()] == QLatin1String("NOMECOLONNA")) {
                // A caption holds what its column holds (31 characters).
                const unsigned lunghezza = m_q.columns().at(size_t(index.column())).length;
                nuovo = db::Value(valore.toString().left(qsizetype(lunghezza)));
            } else {
                bool ok = false;
                const qlonglong n = valore.toLongLong(&ok);
                // Accepts both the signed and the unsigned 32-bit range. 4294967295 is stored as
                // -1. Non-numeric or out-of-range input is refused without writing.
                if (!ok || n < std::numeric_limits<std::int32_t>::min() || n > std::numeric_limits<std::uint32_t>::max())
                    return false;
                // Colours above 0x7FFFFFFF (system colours) are kept as the
                // column's signed value.
                nuovo = db::Value(std::int32_t(std::uint32_t(n)));
            }
        }
        return Scrivi(index.row(), m_campi[index.column()], nuovo);
    }

    // Writes one value of a row; a failure is shown and nothing changes.
    bool Scrivi(int riga, const QString &campo, const db::Value &nuovo)
    {
        // Looks the field up by name. An unknown name or a row out of range gives false.
        const int c = int(m_campi.indexOf(campo));
        if (c < 0 || riga < 0 || riga >= rowCount())
            return false;
        // An equal value skips the edit, so no update is posted.
        if (m_q.value(riga, c) == nuovo)
            return true;
        try {
            // The row is made current before edit, so setValue and post act on it. Post does not
            // commit; the commit happens only in Chiudi.
            m_q.setCurrent(riga);
            m_q.edit();
            m_q.setValue(campo, nuovo);
            m_q.post();
        } catch (const db::DbError &e) {
            // Cancel drops the pending edit, so the buffered row keeps its old value.
            m_q.cancel();
            messages::error(QStringLiteral("Operazione fallita\r\n\r\n") + e.message(), {}, m_vista);
            return false;
        }
        // The whole row is reported changed.
        emit dataChanged(index(riga, 0), index(riga, columnCount() - 1));
        return true;
    }

    int Colonna(const QString &campo) const { return int(m_campi.indexOf(campo)); }

private:
    db::BufferedQuery &m_q;
    QWidget *m_vista;
    QStringList m_campi;
};

// The rows' grid; an open editor hands its text over before the dialog commits.
class GrigliaAspetto final : public QTableView
{
public:
    using QTableView::QTableView;

    // Acts only while a cell is being edited.
    void ConfermaEditor()
    {
        if (state() != EditingState)
            return;
        // The editor is the focus widget inside the viewport. commitData passes its value to
        // setData, and closeEditor then ends editing.
        QWidget *editor = QApplication::focusWidget();
        if (editor && viewport()->isAncestorOf(editor)) {
            commitData(editor);
            closeEditor(editor, QAbstractItemDelegate::NoHint);
        }
    }
};

} // namespace

struct TPKVTGridForm::Dati
{
    // The query is bound to the dialog's own transaction on the caller's database, opened with
    // kConcurrencyNowait.
    Dati(db::Database &database) : IBTransaction1(database, db::kConcurrencyNowait), IBQuery1(IBTransaction1) {}

    QString tabella;
    int progetto = 0;
    int utente = 0;
    int situazione = 0;
    db::Transaction IBTransaction1;
    db::BufferedQuery IBQuery1;
    // Its address is handed to the query, so it lives in Dati beside the query.
    db::UpdateSql IBUpdateSQL1;
    // Owned by DBGrid1 as its Qt parent, not by Dati.
    ModelloAspetto *DataSource1 = nullptr;
};

TPKVTGridForm::TPKVTGridForm(QWidget *owner, const QString &TabellaAspetto, int CodiceProgetto, int Utente,
                             int Situazione, db::Database &Database)
    : QDialog(owner), SpeedButton1(new QPushButton(QStringLiteral("Cambia Colore"))),
      ButtonChiudi(new QPushButton(QStringLiteral("Ch&iudi"))),
      ButtonAspettoBase(new QPushButton(QStringLiteral("Aspetto Base"))),
      ButtonColoreDefault(new QPushButton(QStringLiteral("Colore Default"))),
      ButtonAcqAspettoDa(new QPushButton(QStringLiteral("Acq. aspetto da"))), DBGrid1(new GrigliaAspetto),
      d(std::make_unique<Dati>(Database))
{
    setObjectName(QStringLiteral("PKVTGridForm"));
    setWindowTitle(QStringLiteral("Personalizzazione Griglia"));
    resize(640, 420);
    d->tabella = TabellaAspetto;
    d->progetto = CodiceProgetto;
    d->utente = Utente;
    d->situazione = Situazione;

    const std::pair<QPushButton *, const char *> pulsanti[] = {
        {SpeedButton1, "SpeedButton1"},       {ButtonChiudi, "ButtonChiudi"},
        {ButtonAspettoBase, "ButtonAspettoBase"}, {ButtonColoreDefault, "ButtonColoreDefault"},
        {ButtonAcqAspettoDa, "ButtonAcqAspettoDa"}};
    for (const auto &[p, nome] : pulsanti) {
        p->setObjectName(QString::fromLatin1(nome));
        // With autoDefault off, no button becomes the dialog's default, so Enter, for example
        // while editing a cell, presses none.
        p->setAutoDefault(false);
    }
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    d->DataSource1 = new ModelloAspetto(d->IBQuery1, DBGrid1);
    DBGrid1->setModel(d->DataSource1);
    DBGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
    DBGrid1->horizontalHeader()->setStretchLastSection(true);

    auto *comandi = new QHBoxLayout;
    comandi->addWidget(SpeedButton1);
    comandi->addWidget(ButtonColoreDefault);
    comandi->addStretch(1);
    comandi->addWidget(ButtonAspettoBase);
    comandi->addWidget(ButtonAcqAspettoDa);
    comandi->addWidget(ButtonChiudi);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(DBGrid1, 1);
    layout->addLayout(comandi);

    connect(SpeedButton1, &QPushButton::clicked, this, &TPKVTGridForm::CambiaColore);
    connect(ButtonColoreDefault, &QPushButton::clicked, this, &TPKVTGridForm::ColoreDefault);
    connect(ButtonChiudi, &QPushButton::clicked, this, &TPKVTGridForm::Chiudi);

    // Loads at construction; a failure to open the query propagates out of the constructor.
    CaricaGriglia();
}

TPKVTGridForm::~TPKVTGridForm()
{
    // Anything not committed by Chiudi is rolled back here.
    d->IBQuery1.close();
    if (d->IBTransaction1.isActive())
        d->IBTransaction1.rollback();
}

void TPKVTGridForm::CaricaGriglia()
{
    d->IBQuery1.close();
    const grid::ChiaveAspetto chiave{d->progetto, d->situazione, d->utente};
    // The select reads the caller's table, limited by the lines the layout key gives and ordered
    // by Posizione.
    d->IBQuery1.setSql(QStringList{QStringLiteral("SELECT NomeCampo, NomeColonna, ColoreColonna, Visibile, Posizione "
                                                  "FROM \"%1\"").arg(d->tabella)}
                       + chiave.Righe() + QStringList{QStringLiteral("ORDER BY Posizione")});
    // Cleared first so the modifySql lines appended below are not added twice when the grid
    // reloads.
    d->IBUpdateSQL1 = {};
    db::ImpostaUpdateSQL(d->IBQuery1, d->tabella, QStringLiteral("UPDATE"), d->IBUpdateSQL1);
    // The update finds the row by the dialog's situation, user and project plus the row's
    // Posizione. Posizione is read-only in the model, so an edit cannot change its own key.
    d->IBUpdateSQL1.modifySql << QStringLiteral("WHERE (CodiceSituazione=%1)").arg(d->situazione)
                              << QStringLiteral("AND(CodiceUtente=%1)").arg(d->utente)
                              << QStringLiteral("AND(Posizione=:Posizione)")
                              << QStringLiteral("AND(CodiceProgetto=%1)").arg(d->progetto);
    d->IBUpdateSQL1.insertSql = QStringList{QStringLiteral("nullo")};
    d->IBQuery1.setUpdateObject(&d->IBUpdateSQL1);
    // On failure the model is still reloaded, with no columns because the query is closed, before
    // the error propagates.
    try {
        d->IBQuery1.open();
    } catch (...) {
        d->DataSource1->Ricarica();
        throw;
    }
    d->DataSource1->Ricarica();
    // Posizione stays in the select for the update key but is hidden from the user.
    DBGrid1->setColumnHidden(d->DataSource1->Colonna(kPosizione), true);
    AdattaColonne();
}

void TPKVTGridForm::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    // Widths are recomputed when the dialog is shown and when its font changes, because the dialog
    // width and the size hints depend on both.
    AdattaColonne();
}

void TPKVTGridForm::changeEvent(QEvent *e)
{
    QDialog::changeEvent(e);
    if (e->type() == QEvent::FontChange)
        AdattaColonne();
}

// Each column as wide as its title and its longest value, up to the
// dialog's width.
void TPKVTGridForm::AdattaColonne()
{
    QHeaderView *titoli = DBGrid1->horizontalHeader();
    const QAbstractItemView *vista = DBGrid1;
    // Widths are capped at the dialog width: a hint of 900 in a 640-wide dialog gives 640.
    const int massimo = width();
    for (int c = 0; c < titoli->count(); ++c)
        if (!DBGrid1->isColumnHidden(c))
            titoli->resizeSection(c, qMin(massimo, qMax(titoli->sectionSizeHint(c), vista->sizeHintForColumn(c))));
}

void TPKVTGridForm::AnnullaModifiche()
{
    // The query is closed and the model emptied before the rollback, so the view never shows rows
    // whose edits are being undone.
    d->IBQuery1.close();
    d->DataSource1->Ricarica();
    if (d->IBTransaction1.isActive())
        d->IBTransaction1.rollback();
}

void TPKVTGridForm::done(int r)
{
    // Whatever ends the dialog but "Ch&iudi" drops the edits.
    if (r != Accepted)
        AnnullaModifiche();
    // Accepted comes only through accept in Chiudi, after the commit.
    QDialog::done(r);
}

void TPKVTGridForm::CambiaColore()
{
    // With no current cell the row is -1 and nothing happens.
    const int riga = DBGrid1->currentIndex().row();
    const int c = d->DataSource1->Colonna(kColore);
    if (riga < 0 || c < 0)
        return;
    const db::Value attuale = d->IBQuery1.value(riga, c);
    QColorDialog ColorDialog1(this);
    ColorDialog1.setObjectName(QStringLiteral("ColorDialog1"));
    ColorDialog1.setOption(QColorDialog::DontUseNativeDialog);
    // The picker starts at the stored colour, converted through the palette; a null colour leaves
    // its default.
    if (!attuale.isNull())
        ColorDialog1.setCurrentColor(colori::toQColor(std::uint32_t(attuale.toInt64()), palette()));
    if (ColorDialog1.exec() != QDialog::Accepted)
        return;
    // The picked colour is stored as int32, so values above 0x7FFFFFFF become negative, as in
    // setData.
    d->DataSource1->Scrivi(riga, kColore, db::Value(std::int32_t(colori::fromQColor(ColorDialog1.selectedColor()))));
}

void TPKVTGridForm::ColoreDefault()
{
    const int riga = DBGrid1->currentIndex().row();
    // Clearing stores null, which shows no background in the layout grid.
    if (riga >= 0)
        d->DataSource1->Scrivi(riga, kColore, db::Value());
}

void TPKVTGridForm::Chiudi()
{
    // A cell still being edited is written first, so its value is part of the commit.
    static_cast<GrigliaAspetto *>(DBGrid1)->ConfermaEditor();
    try {
        // On failure the error is shown and the dialog stays open with its transaction. Closing it
        // any other way then rolls back through done.
        d->IBQuery1.post();
        if (d->IBTransaction1.isActive())
            d->IBTransaction1.commit();
    } catch (const db::DbError &e) {
        messages::error(QStringLiteral("Operazione fallita\r\n\r\n") + e.message(), {}, this);
        return;
    }
    // Goes through done with Accepted, so no rollback follows the commit.
    accept();
}

} // namespace melvorn
