/*
 * Builds the shared edit dialog from a table's field layout and moves values between its inputs
 * and a one-row in-memory table. ImpostaTabella reads the fields from an empty select, then adds a
 * caption button and an input for each named column the table has. NuovaRiga, the record's writing
 * and MostraRiga fill the row and copy it into the inputs, remembering what each input shows. Ok
 * converts only the inputs whose shown value changed, stops at the first that does not parse, then
 * writes them all into the row and asks Conferma whether to close. RiscriviSottoICambiati replaces
 * the row while keeping the fields Ok already wrote.
 */
#include "xlstemplates/ZemXlsWriteForm.h"

#include "context/DataModuleMelvorn.h"
#include "context/TabXForm.h"
#include "dbutil/MemTable.h"
#include "dbutil/Statement.h"
#include "dbutil/Transaction.h"
#include "platform/Messages.h"

#include <QCheckBox>
#include <QDateTime>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <optional>
#include <vector>

namespace melvorn::xlstemplates {

namespace {

// Used both to show a date-time and as the first format tried when parsing one.
const QString kFormatoDataOra = QStringLiteral("dd/MM/yyyy hh:mm:ss");

// What may be typed for a date-time: with seconds, without, or the date alone.
std::optional<QDateTime> dataOra(const QString &testo)
{
    // Formats are tried from the longest: "05/03/2024 08:30" fails the first and matches the
    // second, and "05/03/2024" alone gives midnight of that day.
    for (const QString &formato : {kFormatoDataOra, QStringLiteral("dd/MM/yyyy hh:mm"), QStringLiteral("dd/MM/yyyy")}) {
        const QDateTime dt = QDateTime::fromString(testo.trimmed(), formato);
        if (dt.isValid())
            return dt;
    }
    return std::nullopt;
}

enum class Tipo { Testo, Intero, DataOra, Casella };

// One input on one field of the row; the value is written back only when
// the user changed what the input showed.
struct Input
{
    QString campo;
    Tipo tipo = Tipo::Testo;
    QLineEdit *edit = nullptr;
    QCheckBox *casella = nullptr;
    QString testoMostrato;
    bool spuntataMostrata = false;

    bool cambiato() const
    {
        // The comparison is against what MostraRiga or the last accepted Ok put in the input, so
        // typing a value and then restoring it counts as unchanged.
        return casella ? casella->isChecked() != spuntataMostrata : edit->text() != testoMostrato;
    }
};

} // namespace

struct TZemXlsWriteForm::Dati
{
    db::MemTable riga;
    std::vector<Input> input;
    QSet<QString> cambiati; // written into the row by OK since the dialog opened
};

TZemXlsWriteForm::TZemXlsWriteForm(QWidget *parent) : QDialog(parent), d(std::make_unique<Dati>()) {}

TZemXlsWriteForm::~TZemXlsWriteForm() = default;

void TZemXlsWriteForm::ImpostaTabella(TDataModuleMelvorn &DataModule, const QString &Titolo, const QString &Tabella,
                                      const Colonne &Colonne)
{
    TTabXForm &tabX = DataModule.TabX();
    setWindowTitle(Titolo + QStringLiteral(" - Utente: ") + tabX.GetNomeUser() + QStringLiteral(" - Ditta: ")
                   + tabX.Ditta);
    {
        db::Transaction tr(tabX.IBDatabase1);
        db::TransactionGuard guardia(tr);
        // Only the result's field definitions are wanted; loadFrom must run inside this block,
        // while the statement and its transaction are still alive.
        db::Statement st(tr, QStringLiteral("SELECT * FROM %1 WHERE ID IS NULL").arg(Tabella));
        st.execute();
        d->riga.loadFrom(st);
    } // rolled back

    auto *griglia = new QGridLayout;
    int r = 0;
    for (const QString &nome : Colonne.nomi) {
        // Names the table lacks are skipped without notice, so the grid can have fewer rows than
        // Colonne.nomi has names.
        const int campo = d->riga.fieldIndex(nome);
        if (campo < 0)
            continue;
        const db::MemField &f = d->riga.fieldDef(campo);
        Input in;
        in.campo = f.name;
        // A column without a caption shows its own name.
        auto *titolo = new QPushButton(Colonne.titoli.value(nome, nome), this);
        titolo->setObjectName(QStringLiteral("Button") + nome);
        titolo->setFlat(true);
        titolo->setAutoDefault(false);
        titolo->setStyleSheet(QStringLiteral("text-align: left"));
        QWidget *widget = nullptr;
        if (Colonne.caselle.contains(nome)) {
            in.tipo = Tipo::Casella;
            in.casella = new QCheckBox(this);
            in.casella->setObjectName(QStringLiteral("DBCheckBox") + nome);
            widget = in.casella;
        } else {
            in.edit = new QLineEdit(this);
            in.edit->setObjectName(QStringLiteral("DBEdit") + nome);
            switch (f.kind) {
            case db::FieldKind::SmallInt:
            case db::FieldKind::Integer:
            case db::FieldKind::LargeInt:
                in.tipo = Tipo::Intero;
                // Negative numbers cannot be typed, and the top is the signed 16-bit maximum for
                // SmallInt and the 32-bit one otherwise, LargeInt included.
                in.edit->setValidator(new QIntValidator(0, f.kind == db::FieldKind::SmallInt ? 32767 : 2147483647, in.edit));
                break;
            case db::FieldKind::DateTime:
            case db::FieldKind::Date:
                in.tipo = Tipo::DataOra;
                in.edit->setPlaceholderText(QStringLiteral("gg/mm/aaaa hh:mm:ss"));
                break;
            default:
                in.tipo = Tipo::Testo;
                // A size of zero or less leaves the input's length unlimited.
                if (f.size > 0)
                    in.edit->setMaxLength(f.size);
                break;
            }
            // A read-only input still shows the row's value, and Ok never writes it back.
            in.edit->setReadOnly(Colonne.solaLettura.contains(nome));
            widget = in.edit;
        }
        // Clicking a caption moves the keyboard focus to its input.
        connect(titolo, &QPushButton::clicked, widget, [widget] { widget->setFocus(Qt::OtherFocusReason); });
        griglia->addWidget(titolo, r, 0);
        griglia->addWidget(widget, r, 1);
        ++r;
        d->input.push_back(in);
    }
    griglia->setColumnStretch(1, 1);

    auto *ok = new QPushButton(QStringLiteral("OK"), this);
    ok->setObjectName(QStringLiteral("ButtonOk"));
    ok->setDefault(true);
    auto *annulla = new QPushButton(QStringLiteral("Cancel"), this);
    annulla->setObjectName(QStringLiteral("ButtonCancel"));
    annulla->setAutoDefault(false);
    connect(ok, &QPushButton::clicked, this, [this] { Ok(); });
    connect(annulla, &QPushButton::clicked, this, &QDialog::reject);
    auto *pulsanti = new QHBoxLayout;
    pulsanti->addStretch();
    pulsanti->addWidget(ok);
    pulsanti->addWidget(annulla);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(griglia);
    layout->addStretch();
    layout->addLayout(pulsanti);
    // The width is fixed at 560 and the height is whatever the layout needs.
    resize(560, sizeHint().height());
}

db::MemTable &TZemXlsWriteForm::Riga() const { return d->riga; }

void TZemXlsWriteForm::NuovaRiga()
{
    // Emptying first means the table always holds exactly one row, and the set of changed fields
    // restarts with it.
    d->riga.emptyTable();
    d->riga.append();
    d->cambiati.clear();
}

void TZemXlsWriteForm::RiscriviSottoICambiati(const std::function<void(db::MemTable &)> &Scrivi)
{
    // Fields written by Ok are saved before Scrivi overwrites the row and then laid back on top.
    // For example, if the user changed NOMEWORKSHEET and Scrivi writes the stored record, every
    // other field takes the stored value while NOMEWORKSHEET keeps the typed one.
    std::vector<std::pair<QString, db::Value>> valori;
    for (const QString &campo : std::as_const(d->cambiati))
        valori.emplace_back(campo, d->riga.field(campo));
    Scrivi(d->riga);
    for (const auto &[campo, v] : valori)
        d->riga.setValue(campo, v);
    // Refreshing the shown values here makes a later Ok compare against the merged record.
    MostraRiga();
}

void TZemXlsWriteForm::MostraRiga()
{
    d->riga.post();
    for (Input &in : d->input) {
        const db::Value &v = d->riga.field(in.campo);
        if (in.casella) {
            // A box is ticked only for exactly 1; any other value shows it unticked.
            in.spuntataMostrata = v.toInt64() == 1;
            in.casella->setChecked(in.spuntataMostrata);
            continue;
        }
        switch (in.tipo) {
        // A NULL shows as an empty input. The text set here is what cambiato compares against
        // later.
        case Tipo::DataOra: in.testoMostrato = v.isNull() ? QString() : v.toTimestamp().toDateTime().toString(kFormatoDataOra); break;
        case Tipo::Intero: in.testoMostrato = v.isNull() ? QString() : QString::number(v.toInt64()); break;
        default: in.testoMostrato = v.isNull() ? QString() : v.toString(); break;
        }
        in.edit->setText(in.testoMostrato);
    }
}

void TZemXlsWriteForm::Ok()
{
    // Every changed input is checked before any of them is written.
    std::vector<std::pair<Input *, db::Value>> valori;
    for (Input &in : d->input) {
        // Unchanged and read-only inputs are left out, so the row keeps its current value for
        // them.
        if (!in.cambiato() || (in.edit && in.edit->isReadOnly()))
            continue;
        db::Value v;
        // Check-box inputs have no edit, so their text is empty and unused.
        const QString testo = in.edit ? in.edit->text() : QString();
        switch (in.tipo) {
        case Tipo::Casella: v = in.casella->isChecked() ? 1 : 0; break;
        case Tipo::Intero:
            // A cleared number or date leaves v default-constructed, and that is what replaces the
            // old value in the row.
            if (!testo.trimmed().isEmpty()) {
                bool ok = false;
                const qlonglong n = testo.trimmed().toLongLong(&ok);
                // toLongLong rejects non-numeric text. hasAcceptableInput also rejects numbers
                // above the validator's top: 40000 can be typed into a SmallInt input but is
                // refused here.
                if (!ok || !in.edit->hasAcceptableInput()) {
                    messages::warning(QStringLiteral("\"%1\" non è un numero intero valido").arg(testo), {}, this);
                    in.edit->setFocus(Qt::OtherFocusReason);
                    // Returning here leaves both the row and the shown values untouched, since
                    // nothing has been written yet.
                    return;
                }
                v = n;
            }
            break;
        case Tipo::DataOra:
            if (!testo.trimmed().isEmpty()) {
                const std::optional<QDateTime> dt = dataOra(testo);
                if (!dt) {
                    messages::warning(QStringLiteral("\"%1\" non è una data e ora valida").arg(testo), {}, this);
                    in.edit->setFocus(Qt::OtherFocusReason);
                    return;
                }
                v = *dt;
            }
            break;
        case Tipo::Testo:
            // Text is written exactly as typed, blanks included; only an empty input gives a
            // default value.
            if (!testo.isEmpty())
                v = testo;
            break;
        }
        valori.emplace_back(&in, v);
    }
    // What the row holds now is what the inputs show.
    for (const auto &[in, v] : valori) {
        // Each written field joins cambiati for RiscriviSottoICambiati. Updating its shown value
        // means a second OK does not write it again.
        d->riga.setValue(in->campo, v);
        d->cambiati.insert(in->campo);
        if (in->casella)
            in->spuntataMostrata = in->casella->isChecked();
        else
            in->testoMostrato = in->edit->text();
    }
    d->riga.post();
    // When Conferma refuses, the dialog stays open and the row already holds the typed values.
    if (Conferma())
        accept();
}

} // namespace melvorn::xlstemplates
