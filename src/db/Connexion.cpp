#include "db/Connexion.h"

#include "common/ErreurExecution.h"
#include "common/EtatGlobal.h"
#include "common/FnWendrox.h"
#include "db/PoigneesNatives.h"
#include "db/SuiteEcriture.h"
#include "db/Valeurs.h"

#include <QAtomicInteger>
#include <QDir>
#include <QFileInfo>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlField>
#include <QSqlRecord>
#include <QSqlResult>
#include <QUrl>
#include <atomic>
#include <libpq-fe.h>
#include <optional>
#include <sqlite3.h>

namespace {

QAtomicInteger<quint64> g_compteur;

// like(motif, texte[, echappement]) as SQLite calls it for "texte LIKE motif [ESCAPE e]": every Latin
// letter folded, accents kept (the built-in one folds ASCII only).
void fonctionLike(sqlite3_context* contexte, int nbArguments, sqlite3_value** arguments) {
    for (int i = 0; i < nbArguments; ++i) {
        if (sqlite3_value_type(arguments[i]) == SQLITE_NULL) {
            sqlite3_result_null(contexte);
            return;
        }
    }
    auto texteDe = [](sqlite3_value* v) {
        const auto* octets = reinterpret_cast<const char*>(sqlite3_value_text(v));
        return QString::fromUtf8(octets, sqlite3_value_bytes(v));
    };
    const QString motif = texteDe(arguments[0]);
    const QString texte = texteDe(arguments[1]);
    QChar echappement;
    if (nbArguments == 3) {
        const QString e = texteDe(arguments[2]);
        if (e.size() != 1) {
            sqlite3_result_error(contexte, "ESCAPE expression must be a single character", -1);
            return;
        }
        echappement = e.at(0);
    }
    sqlite3_result_int(contexte, Valeurs::correspondLike(texte, motif, u'%', u'_', echappement) ? 1 : 0);
}

// The statements' listener of setSuiviRequetes.
std::function<void(const QString&)>& suiviRequetes() {
    static std::function<void(const QString&)> suivi;
    return suivi;
}

std::atomic<quint64> requetes{0};

// Every opening of a connection, reconnections included, gets the next number.
std::atomic<quint64> ouvertures{0};

// Whether a statement writes nothing, so that running it again on a new connection cannot write twice:
// a read, or the opening of a transaction. Anything else counts as a write.
bool sansEcriture(const QString& sql) {
    const QStringView t = QStringView(sql).trimmed();
    auto commencePar = [&t](QLatin1StringView mot) {
        return t.startsWith(mot, Qt::CaseInsensitive) &&
               (t.size() == mot.size() || !t.at(mot.size()).isLetterOrNumber());
    };
    if (commencePar(QLatin1StringView("WITH"))) {
        for (const char* ecriture : {"INSERT", "UPDATE", "DELETE"})
            if (t.contains(QLatin1StringView(ecriture), Qt::CaseInsensitive))
                return false;
        return true;
    }
    for (const char* lecture : {"SELECT", "SHOW", "VALUES", "BEGIN", "START"})
        if (commencePar(QLatin1StringView(lecture)))
            return true;
    return false;
}

ErreurExecution connexionFermee() {
    return ErreurExecution(ErreurExecution::BaseInaccessible, QStringLiteral("Connexion fermée"),
                           QStringLiteral("Connexion"));
}

ErreurExecution serveurMuet(const QString& raison) {
    return ErreurExecution(ErreurExecution::BaseInaccessible,
                           QStringLiteral("Le serveur de base de données ne répond pas : réessayez dans un "
                                          "instant.\n(%1)")
                               .arg(raison),
                           QStringLiteral("Connexion"));
}

ErreurExecution issueInconnue() {
    return ErreurExecution(
        ErreurExecution::IssueInconnue,
        QStringLiteral("Le serveur de base de données a été perdu avant de confirmer "
                       "l'enregistrement : on ne sait pas s'il a été fait. La liste est relue "
                       "pour le montrer."),
        QStringLiteral("Connexion"));
}

} // namespace

// A kept statement: `requete` goes when the connection closes; `valeurs` is the number its first run
// bound, so that a later run can never reuse a value bound by an earlier one.
struct Connexion::Gardee {
    QString sql;
    std::optional<QSqlQuery> requete;
    qsizetype valeurs = -1;
    bool pretee = false;
    bool aPreparer = false;
    quint64 usage = 0;
    // The opening the statement was prepared on: after a reconnection it is prepared again on the new one.
    quint64 ouverture = 0;
};

void decomposerServeur(const QString& serveur, QString* hote, int* port) {
    QString s = serveur.trimmed();
    *port = 5432;
    const qsizetype deuxPoints = s.lastIndexOf(u':');
    if (deuxPoints > 0) {
        bool ok = false;
        const int p = s.mid(deuxPoints + 1).toInt(&ok);
        if (ok && p > 0) {
            *port = p;
            s.truncate(deuxPoints);
        }
    }
    *hote = s;
}

Connexion::Connexion() {
    m_nom = QStringLiteral("dorvane-%1").arg(++g_compteur);
}

Connexion::Connexion(const ParametresConnexion& parametres) : Connexion() {
    ouvrir(parametres);
}

Connexion::~Connexion() {
    fermer();
}

ParametresConnexion Connexion::parametresPrincipale() {
    const EtatGlobal& g = Global();
    ParametresConnexion p;
    p.serveur = g.NomServeur.trimmed();
    p.base = g.NomBase;
    p.utilisateur = g.UtilisateurSQL;
    p.motDePasse = g.MotDePasseSQL;
    p.dossier = FnWendrox::CheminApplication();
    return p;
}

ParametresConnexion Connexion::parametresDroits() {
    ParametresConnexion p = parametresPrincipale();
    p.base = Global().NomBaseDroits;
    p.lectureSeule = p.serveur.isEmpty(); // the program only reads the rights
    return p;
}

QString Connexion::cheminFichier(const QString& dossier, const QString& base) {
    return QDir(dossier).filePath(base + QStringLiteral(".db"));
}

QString Connexion::refusFichierDeBase(const QString& chemin) {
    const QString choisi = QFileInfo(chemin).canonicalFilePath();
    if (choisi.isEmpty())
        return QString();
    const EtatGlobal& g = Global();
    const QString dossier = FnWendrox::CheminApplication();
    const QString journal = FnWendrox::FichierExistant(dossier, QStringLiteral("MAINTEN.MDB"));
    for (const QString& base :
         {cheminFichier(dossier, g.NomBase), cheminFichier(dossier, g.NomBaseDroits),
          journal.isEmpty() ? QDir(dossier).filePath(QStringLiteral("MAINTEN.MDB")) : journal})
        for (const QString& suffixe : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm")})
            if (QFileInfo(base + suffixe).canonicalFilePath() == choisi)
                return QStringLiteral("%1 est un fichier de la base de données du programme : il ne peut pas "
                                      "être choisi ici.")
                    .arg(QDir::toNativeSeparators(chemin));
    return QString();
}

void Connexion::ouvrir(const ParametresConnexion& parametres) {
    fermer();
    m_parametres = parametres;
    m_ouverture = ++ouvertures;
    // The helpers return the failure's text, so that no handle on the connection is alive when it goes.
    const QString erreur =
        parametres.serveur.trimmed().isEmpty() ? ouvrirSQLite(parametres) : ouvrirPostgreSQL(parametres);
    if (!erreur.isEmpty())
        echec(erreur);
}

void Connexion::echec(const QString& texte) {
    fermer();
    throw ErreurExecution(ErreurExecution::BaseInaccessible, texte, QStringLiteral("Connexion"));
}

QString Connexion::ouvrirSQLite(const ParametresConnexion& p) {
    m_moteur = Moteur::SQLite;
    const QString chemin =
        QFileInfo(p.fichier.isEmpty() ? cheminFichier(p.dossier, p.base) : p.fichier).absoluteFilePath();
    const bool existait = QFileInfo(chemin).isFile();
    if (!existait && !p.creer)
        return (QStringLiteral("Base de données introuvable : %1").arg(chemin));
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_nom);
    // A URI with an explicit mode, so that opening never creates the file.
    const QString mode =
        p.lectureSeule ? QStringLiteral("ro") : (p.creer ? QStringLiteral("rwc") : QStringLiteral("rw"));
    const QString uri = QStringLiteral("file:") + QString::fromLatin1(QUrl::toPercentEncoding(chemin, "/")) +
                        QStringLiteral("?mode=") + mode;
    db.setDatabaseName(uri);
    QString options =
        QStringLiteral("QSQLITE_OPEN_URI;QSQLITE_BUSY_TIMEOUT=%1").arg(PoigneesNatives::AttenteVerrouSQLite);
    if (p.lectureSeule)
        options += QStringLiteral(";QSQLITE_OPEN_READONLY");
    db.setConnectOptions(options);
    if (!db.open())
        return (QStringLiteral("Ouverture impossible de %1 : %2").arg(chemin, db.lastError().text()));
    {
        // A file that is not a database opens fine; the first read tells.
        QSqlQuery sonde(db);
        if (!sonde.exec(QStringLiteral("PRAGMA schema_version")) || !sonde.next())
            return (QStringLiteral("%1 n'est pas une base de données lisible : %2")
                        .arg(chemin, sonde.lastError().text()));
    }
    sqlite3* poignee = PoigneesNatives::sqlite(db);
    if (!poignee)
        return (QStringLiteral("Pilote SQLite inattendu"));
    const int drapeaux = SQLITE_UTF8 | SQLITE_DETERMINISTIC;
    if (sqlite3_create_function_v2(poignee, "like", 2, drapeaux, nullptr, fonctionLike, nullptr, nullptr,
                                   nullptr) != SQLITE_OK ||
        sqlite3_create_function_v2(poignee, "like", 3, drapeaux, nullptr, fonctionLike, nullptr, nullptr,
                                   nullptr) != SQLITE_OK)
        return (QStringLiteral("Fonction LIKE non installée : %1")
                    .arg(QString::fromUtf8(sqlite3_errmsg(poignee))));
    if (sqlite3_exec(poignee, PoigneesNatives::ReglagesSQLite, nullptr, nullptr, nullptr) != SQLITE_OK)
        return (QStringLiteral("Réglage impossible de %1 : %2")
                    .arg(chemin, QString::fromUtf8(sqlite3_errmsg(poignee))));
    if (!existait) {
        // WAL stays in the file once set: readers never wait for the writer.
        QSqlQuery wal(db);
        wal.exec(QStringLiteral("PRAGMA journal_mode=WAL"));
    }
    return QString();
}

QString Connexion::ouvrirPostgreSQL(const ParametresConnexion& p, int delaiConnexion) {
    m_moteur = Moteur::PostgreSQL;
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), m_nom);
    QString hote;
    int port = 5432;
    decomposerServeur(p.serveur, &hote, &port);
    db.setHostName(hote);
    db.setPort(port);
    db.setDatabaseName(p.base);
    db.setUserName(p.utilisateur);
    db.setPassword(p.motDePasse);
    // Backslashes in string literals stay plain characters whatever the server's or the database's
    // setting: our statements write `ESCAPE '\'`. Set at connection start, so that the driver, which
    // reads the setting once when it connects to escape the values it sends, sees the same.
    // A server that goes silent (a pulled cable, a crashed host) fails the statement within about 25 s
    // rather than the kernel's quarter of an hour: keepalives for a statement sent and waiting for its
    // answer, tcp_user_timeout for one sent after the peer vanished. Both act on TCP only; they bound
    // silence, never a long statement of a live server.
    db.setConnectOptions(
        QStringLiteral("connect_timeout=%1;keepalives=1;keepalives_idle=5;keepalives_interval=5;"
                       "keepalives_count=3;tcp_user_timeout=20000;"
                       "options='-c standard_conforming_strings=on'")
            .arg(delaiConnexion));
    if (!db.open())
        return (QStringLiteral("Connexion impossible à la base %1 sur %2 : %3")
                    .arg(p.base, p.serveur, db.lastError().text()));
    QSqlQuery sonde(db);
    if (!sonde.exec(QStringLiteral("SELECT 1")))
        return (QStringLiteral("Base %1 inaccessible : %2").arg(p.base, sonde.lastError().text()));
    return QString();
}

void Connexion::fermer() {
    attendreSuite();
    m_dus.clear();
    // A read still open keeps its rows: taken in before the connection goes.
    terminerFlux(true);
    oublierInstructions();
    oublierAnciennes();
    m_aRouvrir = false;
    if (!QSqlDatabase::contains(m_nom))
        return;
    {
        QSqlDatabase db = QSqlDatabase::database(m_nom, false);
        if (db.isOpen()) {
            if (m_enTransaction) {
                QSqlQuery q(db);
                q.exec(QStringLiteral("ROLLBACK"));
            }
            db.close();
        }
    }
    m_enTransaction = false;
    QSqlDatabase::removeDatabase(m_nom);
}

void Connexion::oublierAnciennes() {
    for (const QString& ancien : std::as_const(m_anciens)) {
        {
            QSqlDatabase db = QSqlDatabase::database(ancien, false);
            db.close();
        }
        QSqlDatabase::removeDatabase(ancien);
    }
    m_anciens.clear();
}

void Connexion::reconnecter() {
    attendreSuite();
    m_dus.clear();
    // The kept statements belong to the lost session: dropped, to be prepared again at their next use; one
    // lent now is renewed at its next run, and meanwhile its rows, already read whole, stay readable.
    for (const std::shared_ptr<Gardee>& g : std::as_const(m_gardees)) {
        if (g->pretee)
            m_horsCache.push_back(g);
        else
            g->requete.reset();
    }
    m_gardees.clear();
    m_enTransaction = false;
    // The lost connection stays registered until the close, for a result still being read from it.
    if (QSqlDatabase::contains(m_nom))
        m_anciens << m_nom;
    m_nom = QStringLiteral("dorvane-%1").arg(++g_compteur);
    m_ouverture = ++ouvertures;
    // A shorter wait than a first opening's: the statement that found the loss may have waited already.
    const QString erreur = ouvrirPostgreSQL(m_parametres, 5);
    if (!erreur.isEmpty()) {
        if (QSqlDatabase::contains(m_nom))
            QSqlDatabase::removeDatabase(m_nom);
        m_aRouvrir = true;
        throw serveurMuet(erreur);
    }
    m_aRouvrir = false;
}

bool Connexion::perdue(bool lire) const {
    if (m_moteur != Moteur::PostgreSQL || !QSqlDatabase::contains(m_nom))
        return false;
    PGconn* poignee = PoigneesNatives::postgresql(db());
    if (!poignee)
        return false;
    // Between two statements nothing is owed to us: what came meanwhile is the server's farewell (its
    // message and the end of the stream), read without waiting, the socket being non-blocking.
    if (lire && PQstatus(poignee) == CONNECTION_OK)
        PQconsumeInput(poignee);
    return PQstatus(poignee) == CONNECTION_BAD;
}

void Connexion::exigerOuverte(const QString& sql) {
    // The PostgreSQL driver calls a lost connection closed: a lost one is not a closed one.
    if (!estOuverte() && !repriseApresPerte(sql, false, 0))
        throw connexionFermee();
}

void Connexion::avantEnvoi(const QString& sql) {
    attendreSuite();
    terminerFlux();
    if (!m_dus.empty() && !sql.isEmpty() &&
        std::any_of(m_dus.cbegin(), m_dus.cend(), [&](const OctetsDus& d) { return d.concerne(sql); }))
        payerDus();
    if (m_moteur != Moteur::PostgreSQL || m_enTransaction)
        return;
    if (m_aRouvrir || perdue(true))
        reconnecter();
}

ErreurExecution Connexion::echecInstruction(const QString& texte, const QString& sql, qsizetype valeurs) {
    return ErreurExecution(ErreurExecution::ErreurBase,
                           texte.trimmed() + QStringLiteral(" [") + sql + QStringLiteral("] (") +
                               QString::number(valeurs) + QStringLiteral(" valeurs)"),
                           QStringLiteral("Connexion"));
}

bool Connexion::repriseApresPerte(const QString& sql, bool envoyee, int essai) {
    // A write refused by the socket fails the statement before libpq has read the end of the stream that
    // tells it the session is over: read it now.
    if (m_moteur != Moteur::PostgreSQL || !perdue(true))
        return false;
    // The transaction went with the session.
    const bool enTransaction = m_enTransaction;
    m_enTransaction = false;
    if (enTransaction)
        throw ErreurExecution(ErreurExecution::ErreurBase,
                              QStringLiteral("Le serveur de base de données a été perdu pendant "
                                             "l'enregistrement : rien n'a été écrit. Réessayez."),
                              QStringLiteral("Connexion"));
    if (envoyee && !sansEcriture(sql))
        throw issueInconnue();
    if (essai > 0) {
        // Lost again on the connection just opened: the next action tries again.
        m_aRouvrir = true;
        throw serveurMuet(QStringLiteral("connexion perdue de nouveau"));
    }
    reconnecter();
    return true;
}

bool Connexion::estOuverte() const {
    return QSqlDatabase::contains(m_nom) && QSqlDatabase::database(m_nom, false).isOpen();
}

QSqlDatabase Connexion::db() const {
    attendreSuite();
    return dbSansAttendre();
}

QSqlDatabase Connexion::dbSansAttendre() const {
    return QSqlDatabase::database(m_nom, false);
}

QString Connexion::texteErreur(const QSqlQuery& requete) {
    const QSqlError e = requete.lastError();
    QString t = e.databaseText().trimmed();
    if (t.isEmpty())
        t = e.text().trimmed();
    return t;
}

void Connexion::verifierValeurs(const QString& sql, const QVariantList& valeurs) {
    for (qsizetype i = 0; i < valeurs.size(); ++i) {
        const QVariant& v = valeurs.at(i);
        if (v.metaType().id() == QMetaType::QString && v.toString().contains(QChar(u'\0')))
            throw ErreurExecution(ErreurExecution::ErreurBase,
                                  QStringLiteral("Texte refusé : la valeur %1 contient un caractère nul [%2]")
                                      .arg(i + 1)
                                      .arg(sql),
                                  QStringLiteral("Connexion"));
    }
}

void Connexion::setSuiviRequetes(std::function<void(const QString& sql)> suivi) {
    suiviRequetes() = std::move(suivi);
}

quint64 Connexion::nombreRequetes() {
    return requetes.load(std::memory_order_relaxed);
}

QSqlQuery Connexion::executer(const QString& sql, const QVariantList& valeurs) {
    return lancer(sql, valeurs, false);
}

QSqlRecord Connexion::colonnes(const QString& table) {
    return executer(QStringLiteral("SELECT * FROM %1 WHERE 1 = 0").arg(table)).record();
}

QSqlQuery Connexion::lancer(const QString& sql, const QVariantList& valeurs, bool enFlux) {
    verifierValeurs(sql, valeurs);
    requetes.fetch_add(1, std::memory_order_relaxed);
    if (const auto& suivi = suiviRequetes())
        suivi(sql);
    avantEnvoi(sql);
    for (int essai = 0;; ++essai) {
        exigerOuverte(sql);
        QSqlQuery q(db());
        // On PostgreSQL a forward-only result streams row by row, and any other statement on the
        // connection throws the rows not yet read away: unless a LectureEnFlux, which the connection
        // drains first, reads it, the result is fetched whole, so that a caller may run statements while it
        // reads (and record() looks the table names up, once a connection).
        q.setForwardOnly(enFlux || estSQLite());
        // Without values the text runs as it stands: PostgreSQL cannot prepare DDL, LOCK or CREATE
        // DATABASE.
        bool ok;
        if (valeurs.isEmpty()) {
            ok = q.exec(sql);
        } else {
            if (!q.prepare(sql)) {
                if (repriseApresPerte(sql, false, essai))
                    continue;
                throw ErreurExecution(ErreurExecution::ErreurBase,
                                      texteErreur(q) + QStringLiteral(" [") + sql + u']',
                                      QStringLiteral("Connexion"));
            }
            for (const QVariant& v : valeurs)
                q.addBindValue(v);
            ok = q.exec();
        }
        if (ok)
            return q;
        if (repriseApresPerte(sql, true, essai))
            continue;
        throw echecInstruction(texteErreur(q), sql, valeurs.size());
    }
}

QVariant Connexion::valeurUnique(const QString& sql, const QVariantList& valeurs) {
    // Read whole and finished here: no reader can hold the statement, so it can be kept.
    if (!valeurs.isEmpty())
        return InstructionPreparee(*this, sql).valeurUnique(valeurs);
    QSqlQuery q = executer(sql, valeurs);
    return q.next() ? q.value(0) : QVariant();
}

QString Connexion::parametreDate() const {
    return estSQLite() ? QStringLiteral("?") : QStringLiteral("CAST(? AS timestamp)");
}

void Connexion::debutEcriture() {
    if (m_enTransaction)
        throw ErreurExecution(ErreurExecution::ErreurBase, QStringLiteral("Transaction déjà ouverte"),
                              QStringLiteral("Connexion"));
    if (estSQLite()) {
        InstructionPreparee(*this, QStringLiteral("BEGIN IMMEDIATE")).executer({});
    } else {
        avantEnvoi();
        for (int essai = 0;; ++essai) {
            exigerOuverte(QStringLiteral("BEGIN"));
            if (db().transaction())
                break;
            if (repriseApresPerte(QStringLiteral("BEGIN"), true, essai))
                continue;
            throw ErreurExecution(ErreurExecution::ErreurBase, db().lastError().text(),
                                  QStringLiteral("Connexion"));
        }
    }
    m_enTransaction = true;
}

void Connexion::valider() {
    if (!m_enTransaction)
        return;
    terminerFlux();
    // A SQLite database without a file has no second connection: the bytes owed are written here.
    if (!m_dus.empty() && estSQLite()) {
        sqlite3* poignee = PoigneesNatives::sqlite(db());
        const char* fichier = poignee ? sqlite3_db_filename(poignee, "main") : nullptr;
        if (!fichier || !*fichier)
            payerDus();
    }
    // Whatever the COMMIT's outcome, they are this transaction's and no later one's.
    std::vector<OctetsDus> dus = std::exchange(m_dus, {});
    if (estSQLite()) {
        try {
            InstructionPreparee(*this, QStringLiteral("COMMIT")).executer({});
        } catch (const ErreurExecution&) {
            // A refused COMMIT leaves the transaction open and the file locked: end it here.
            annuler();
            throw;
        }
    } else if (!db().commit()) {
        if (perdue(true)) {
            // The COMMIT was sent and no answer came: it may or may not have been carried out.
            m_enTransaction = false;
            throw issueInconnue();
        }
        const QString t = db().lastError().text();
        annuler();
        throw ErreurExecution(ErreurExecution::ErreurBase, t, QStringLiteral("Connexion"));
    }
    m_enTransaction = false;
    if (!dus.empty())
        m_suite = SuiteEcriture::lancer(PoigneesNatives::sqlite(db()), PoigneesNatives::postgresql(db()),
                                        std::move(dus));
}

void Connexion::devoir(OctetsDus dus) {
    if (dus.fichiers.isEmpty())
        return;
    if (m_enTransaction) {
        m_dus.push_back(std::move(dus));
        return;
    }
    terminerFlux();
    ecrireDus(dus, true);
}

void Connexion::ecrireDus(const OctetsDus& dus, bool seuls) {
    QList<ErreurExecution> illisibles;
    const std::optional<ErreurExecution> echec = ecrireOctetsDus(
        PoigneesNatives::sqlite(db()), PoigneesNatives::postgresql(db()), dus, seuls, &illisibles);
    signalerEchecs(illisibles);
    if (echec)
        throw *echec;
}

Connexion::LectureAnnoncee::LectureAnnoncee(Connexion& connexion, const QString& table,
                                            const QStringList& colonnes)
    : m_connexion(connexion) {
    m_connexion.m_tableAnnoncee = colonnes.isEmpty() ? QString() : table;
    m_connexion.m_colonnesAnnoncees = colonnes;
}

Connexion::LectureAnnoncee::~LectureAnnoncee() {
    m_connexion.m_tableAnnoncee.clear();
    m_connexion.m_colonnesAnnoncees.clear();
}

bool Connexion::nonLue(const QString& table, const QString& colonne) const {
    return !m_tableAnnoncee.isEmpty() && Valeurs::egalSansCasse(m_tableAnnoncee, table) &&
           std::none_of(m_colonnesAnnoncees.cbegin(), m_colonnesAnnoncees.cend(),
                        [&](const QString& c) { return Valeurs::egalSansCasse(c, colonne); });
}

void Connexion::payerDus() {
    for (const OctetsDus& d : std::exchange(m_dus, {}))
        ecrireDus(d, false);
}

void Connexion::attendreSuite() const {
    if (!m_suite || !m_suite->attendue())
        return;
    const QSqlDatabase principale = dbSansAttendre();
    m_suite->attendre(PoigneesNatives::sqlite(principale), PoigneesNatives::postgresql(principale));
}

bool Connexion::ensuite(std::function<void()> travail) {
    return m_suite && m_suite->ajouter([travail = std::move(travail)](sqlite3*, PGconn*) { travail(); });
}

void Connexion::annuler() {
    m_dus.clear();
    if (!m_enTransaction)
        return;
    terminerFlux();
    m_enTransaction = false;
    if (!estOuverte())
        return;
    if (estSQLite()) {
        QSqlQuery q(db());
        q.exec(QStringLiteral("ROLLBACK"));
    } else if (!perdue()) {
        db().rollback();
    }
}

QString Connexion::etatDesDonnees() {
    if (m_enTransaction)
        return QString();
    const QString sql =
        estSQLite() ? QStringLiteral(
                          "SELECT total_changes() || '/' || (SELECT data_version FROM pragma_data_version) "
                          "|| '/' || (SELECT schema_version FROM pragma_schema_version)")
                    : QStringLiteral("SELECT txid_current_snapshot()::text");
    return QString::number(m_ouverture) + u'/' + InstructionPreparee(*this, sql).valeurUnique({}).toString();
}

void Connexion::verrouillerTable(const QString& table) {
    if (estSQLite())
        return;
    // Table names are ours, never typed text.
    executer(QStringLiteral("LOCK TABLE %1 IN EXCLUSIVE MODE").arg(table));
}

TransactionEcriture::TransactionEcriture(Connexion& connexion) : m_connexion(connexion) {
    m_connexion.debutEcriture();
}

TransactionEcriture::~TransactionEcriture() {
    if (!m_finie)
        m_connexion.annuler();
}

void TransactionEcriture::valider() {
    m_connexion.valider();
    m_finie = true;
}

QList<Valeurs::TypeColonne> Connexion::typesColonnes(const QSqlQuery& requete) const {
    QList<Valeurs::TypeColonne> types;
    const QSqlRecord enregistrement = requete.record();
    const int n = enregistrement.count();
    types.reserve(n);
    sqlite3_stmt* instruction = nullptr;
    if (estSQLite()) {
        const QVariant h = requete.result()->handle();
        if (h.isValid() && qstrcmp(h.typeName(), "sqlite3_stmt*") == 0)
            instruction = *static_cast<sqlite3_stmt* const*>(h.data());
    }
    for (int i = 0; i < n; ++i) {
        if (estSQLite()) {
            const char* declaration = instruction ? sqlite3_column_decltype(instruction, i) : nullptr;
            types << Valeurs::typeDepuisDeclaration(declaration ? QString::fromUtf8(declaration) : QString());
        } else {
            const QSqlField champ = enregistrement.field(i);
            types << Valeurs::typeDepuisChampPostgreSQL(champ.metaType().id(), champ.typeID(),
                                                        champ.length());
        }
    }
    return types;
}

qsizetype Connexion::valeursParInstruction() const {
    if (!estSQLite())
        return 65535;
    sqlite3* poignee = PoigneesNatives::sqlite(db());
    return poignee ? sqlite3_limit(poignee, SQLITE_LIMIT_VARIABLE_NUMBER, -1) : 999;
}

namespace {

constexpr qsizetype MaxGardees = 64;

ErreurExecution erreurInstruction(const QSqlQuery& q, const QString& sql) {
    return ErreurExecution(ErreurExecution::ErreurBase,
                           Connexion::texteErreur(q) + QStringLiteral(" [") + sql + u']',
                           QStringLiteral("Connexion"));
}

} // namespace

std::shared_ptr<Connexion::Gardee> Connexion::preparer(const QString& sql) {
    auto g = std::make_shared<Gardee>();
    g->sql = sql;
    g->ouverture = m_ouverture;
    g->requete.emplace(db());
    // Fetched whole on PostgreSQL, as executer() fetches it.
    g->requete->setForwardOnly(estSQLite());
    if (!g->requete->prepare(sql)) {
        const ErreurExecution e = erreurInstruction(*g->requete, sql);
        g->requete.reset();
        throw e;
    }
    return g;
}

std::shared_ptr<Connexion::Gardee> Connexion::preter(const QString& sql) {
    avantEnvoi(sql);
    exigerOuverte(sql);
    std::shared_ptr<Gardee> g = m_gardees.value(sql);
    if (g && g->pretee) {
        // Already lent: one of its own, not kept, but dropped with the others if the connection closes.
        std::erase_if(m_horsCache, [](const std::weak_ptr<Gardee>& w) { return w.expired(); });
        g = preparer(sql);
        m_horsCache.push_back(g);
    } else if (!g) {
        g = preparer(sql);
        if (m_gardees.size() >= MaxGardees) {
            auto ancienne = m_gardees.end();
            for (auto it = m_gardees.begin(); it != m_gardees.end(); ++it)
                if (!(*it)->pretee && (ancienne == m_gardees.end() || (*it)->usage < (*ancienne)->usage))
                    ancienne = it;
            if (ancienne != m_gardees.end())
                m_gardees.erase(ancienne);
        }
        m_gardees.insert(sql, g);
    }
    g->pretee = true;
    g->usage = ++m_usage;
    return g;
}

void Connexion::oublierInstructions() {
    for (const std::shared_ptr<Gardee>& g : std::as_const(m_gardees))
        g->requete.reset();
    m_gardees.clear();
    for (const std::weak_ptr<Gardee>& w : m_horsCache)
        if (const std::shared_ptr<Gardee> g = w.lock())
            g->requete.reset();
    m_horsCache.clear();
}

InstructionPreparee::InstructionPreparee(Connexion& connexion, const QString& sql)
    : m_connexion(connexion), m_gardee(connexion.preter(sql)) {}

InstructionPreparee::~InstructionPreparee() {
    if (m_gardee->requete)
        m_gardee->requete->finish();
    m_gardee->pretee = false;
}

QSqlQuery& InstructionPreparee::executer(const QVariantList& valeurs) {
    Connexion::Gardee& g = *m_gardee;
    Connexion::verifierValeurs(g.sql, valeurs);
    requetes.fetch_add(1, std::memory_order_relaxed);
    if (const auto& suivi = suiviRequetes())
        suivi(g.sql);
    if (!g.requete)
        throw connexionFermee();
    if (g.valeurs >= 0 && valeurs.size() != g.valeurs)
        throw ErreurExecution(
            ErreurExecution::ErreurBase,
            QStringLiteral("%1 valeurs pour %2 attendues [%3]").arg(valeurs.size()).arg(g.valeurs).arg(g.sql),
            QStringLiteral("Connexion"));
    Connexion& c = m_connexion;
    c.avantEnvoi(g.sql);
    for (int essai = 0;; ++essai) {
        if (g.ouverture != c.m_ouverture) {
            // Prepared on a session lost since: made again on the connection that replaced it.
            g.requete.reset();
            if (!c.estOuverte())
                throw connexionFermee();
            g.requete.emplace(c.db());
            g.requete->setForwardOnly(c.estSQLite());
            g.aPreparer = true;
            g.ouverture = c.m_ouverture;
        }
        QSqlQuery& q = *g.requete;
        q.finish();
        // After a failure (a lost connection, a table changed under it) the statement may be gone from the
        // server: prepared again rather than trusted.
        if (g.aPreparer) {
            if (!q.prepare(g.sql)) {
                if (c.repriseApresPerte(g.sql, false, essai))
                    continue;
                throw erreurInstruction(q, g.sql);
            }
            g.aPreparer = false;
        }
        for (int i = 0; i < valeurs.size(); ++i)
            q.bindValue(i, valeurs.at(i));
        if (q.exec())
            break;
        g.aPreparer = true;
        if (c.repriseApresPerte(g.sql, true, essai))
            continue;
        throw Connexion::echecInstruction(Connexion::texteErreur(q), g.sql, valeurs.size());
    }
    g.valeurs = valeurs.size();
    return *g.requete;
}

QVariant InstructionPreparee::valeurUnique(const QVariantList& valeurs) {
    QSqlQuery& q = executer(valeurs);
    QVariant v = q.next() ? q.value(0) : QVariant();
    q.finish();
    return v;
}

void Connexion::terminerFlux(bool fermeture) {
    // SQLite reads beside other statements; a close ends every read.
    if (fermeture || !estSQLite())
        while (!m_flux.empty())
            m_flux.back()->mettreEnMemoire();
}

LectureEnFlux::LectureEnFlux(Connexion& connexion, const QString& sql, const QVariantList& valeurs)
    : m_connexion(&connexion), m_sql(sql) {
    m_requete.emplace(connexion.lancer(sql, valeurs, true));
    // What the read needs of the result is taken now, before the first row: nothing runs on the
    // connection meanwhile.
    m_enregistrement = m_requete->record();
    m_colonnes = static_cast<size_t>(m_enregistrement.count());
    m_types = connexion.typesColonnes(*m_requete);
    connexion.m_flux.push_back(this);
}

LectureEnFlux::~LectureEnFlux() {
    if (m_connexion)
        std::erase(m_connexion->m_flux, this);
}

bool LectureEnFlux::suivantHorsFlux() {
    if (m_enMemoire) {
        if (m_position < m_rangsEnMemoire)
            ++m_position;
        if (m_position < m_rangsEnMemoire)
            return true;
        m_memoire = {};
        if (m_echec)
            throw *m_echec;
        return false;
    }
    finir();
    return false;
}

void LectureEnFlux::finir() {
    if (!m_requete)
        return;
    // Taken before finish(), which forgets it.
    const bool echec = m_requete->lastError().isValid();
    QString texte = Connexion::texteErreur(*m_requete);
    m_requete->finish();
    m_requete.reset();
    Connexion* c = m_connexion;
    if (c)
        std::erase(c->m_flux, this);
    m_connexion = nullptr;
    if (!echec)
        return;
    if (texte.isEmpty())
        texte = QStringLiteral("Lecture interrompue");
    // Rows were handed out already: the read cannot start again, it fails; the next statement opens a
    // lost connection again.
    if (c && c->perdue())
        throw serveurMuet(QStringLiteral("lecture interrompue"));
    throw ErreurExecution(ErreurExecution::ErreurBase, texte + QStringLiteral(" [") + m_sql + u']',
                          QStringLiteral("Connexion"));
}

void LectureEnFlux::mettreEnMemoire() {
    const bool courant = m_requete->isValid();
    m_enMemoire = true;
    auto garder = [&] {
        for (size_t i = 0; i < m_colonnes; ++i)
            m_memoire.push_back(m_requete->value(static_cast<int>(i)));
        ++m_rangsEnMemoire;
    };
    if (courant)
        garder();
    m_position = courant ? 0 : -1;
    while (m_requete->next())
        garder();
    try {
        finir();
    } catch (const ErreurExecution& e) {
        m_echec = e;
    }
}
