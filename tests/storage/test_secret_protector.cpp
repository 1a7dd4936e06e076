// Protection of the stored credentials: the Linux key-file protector and the credential columns.

#include "core/database/database_helper.h"
#include "fake_platform.h"
#include "models/account.h"
#include "platform/secret_protector.h"

#include <QDir>
#include <QFile>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

// Checks how credentials are sealed, opened and refused, first against the key-file protector
// alone and then through the database. The first tests build a protector on a key path in a
// temporary directory and pass text through protect and unprotect. The last three go through
// DatabaseHelper: protectSecret prepares a value for binding, rowMap opens the credential columns
// of a row, and reopening a platform database seals clear text left in them. A stored value
// carrying the prefix either opens or reads as nullopt, while one without it counts as clear text.
class TestSecretProtector : public QObject {
    Q_OBJECT
private slots:
    void roundTripWithKeyFile();
    void tamperedValueReadsAsMissing();
    void keyFileIsPrivateAndRefusedWhenNot();
    void anotherKeyCannotOpen();
    void legacyClearValueIsReadAsIs();
    void credentialColumnsAreStoredProtected();
    void legacyCredentialsAreProtectedOnOpen();
    void unusableProtectorStoresNothing();
};

void TestSecretProtector::roundTripWithKeyFile()
{
    QTemporaryDir dir;
    // The "sub" directory does not exist yet, so the first protect has to create it together with
    // the key file.
    const QString keyPath = QDir(dir.path()).filePath(QStringLiteral("sub/secret.key"));
    auto p = createKeyFileSecretProtector(keyPath);
    const QString secret = QStringLiteral("pàssword-€-123");
    const auto stored = p->protect(secret);
    QVERIFY(stored);
    QVERIFY(SecretProtector::isProtected(*stored));
    // "ssword" is the plain ASCII run of the secret, so finding it would mean that the text was
    // only prefixed, not sealed.
    QVERIFY(!stored->contains(QStringLiteral("ssword")));
    QCOMPARE(p->unprotect(*stored), secret);
    // A fresh nonce each time.
    QVERIFY(*p->protect(secret) != *stored);
    // Another instance on the same key file (a restart) reads it.
    QCOMPARE(createKeyFileSecretProtector(keyPath)->unprotect(*stored), secret);
    // An empty secret is still a value: it must come back as empty text, not as nullopt.
    QCOMPARE(p->unprotect(*p->protect(QString())), QString());
}

void TestSecretProtector::tamperedValueReadsAsMissing()
{
    QTemporaryDir dir;
    auto p = createKeyFileSecretProtector(QDir(dir.path()).filePath(QStringLiteral("secret.key")));
    const QString stored = *p->protect(QStringLiteral("segreto"));
    // The prefix is cut off and the rest decoded so that the change lands in the sealed bytes. The
    // text built from them is valid base64 again, which leaves the refusal to the protector's
    // integrity check.
    QByteArray sealed = QByteArray::fromBase64(stored.mid(SecretProtector::prefix().size()).toLatin1());
    // XOR with 0x01 flips one bit and so always changes the byte, for example 0x41 to 0x40.
    sealed[sealed.size() / 2] = char(sealed[sealed.size() / 2] ^ 0x01);
    const QString tampered = SecretProtector::prefix() + QString::fromLatin1(sealed.toBase64());
    QCOMPARE(p->unprotect(tampered), std::nullopt);
    QCOMPARE(p->unprotect(SecretProtector::prefix() + QStringLiteral("!!not base64!!")), std::nullopt);
    QCOMPARE(p->unprotect(SecretProtector::prefix()), std::nullopt);
    // Four base64 characters hold at most three bytes, so this is a value with only its tail
    // missing.
    QCOMPARE(p->unprotect(stored.left(stored.size() - 4)), std::nullopt);
}

void TestSecretProtector::keyFileIsPrivateAndRefusedWhenNot()
{
    QTemporaryDir dir;
    const QString keyPath = QDir(dir.path()).filePath(QStringLiteral("secret.key"));
    // The first protect creates the key file whose mode is checked below.
    const QString stored = *createKeyFileSecretProtector(keyPath)->protect(QStringLiteral("x"));
    struct stat st {};
    QCOMPARE(::stat(QFile::encodeName(keyPath).constData(), &st), 0);
    // st_mode also holds the file type, so the mask keeps only the permission bits: 0100600
    // becomes 0600.
    QCOMPARE(int(st.st_mode & 0777), 0600);

    // A key file others can read is not trusted: values read as missing, nothing is sealed.
    QVERIFY(::chmod(QFile::encodeName(keyPath).constData(), 0644) == 0);
    // A new instance has to read the key from the file under its new mode, instead of using one
    // already loaded.
    auto p = createKeyFileSecretProtector(keyPath);
    QCOMPARE(p->unprotect(stored), std::nullopt);
    QCOMPARE(p->protect(QStringLiteral("y")), std::nullopt);
}

void TestSecretProtector::anotherKeyCannotOpen()
{
    QTemporaryDir a;
    QTemporaryDir b;
    const QString stored = *createKeyFileSecretProtector(QDir(a.path()).filePath(QStringLiteral("k")))->protect(QStringLiteral("x"));
    // Both files are named "k" but lie in different directories. This one has not been created, so
    // there is no key here that could open the value.
    auto other = createKeyFileSecretProtector(QDir(b.path()).filePath(QStringLiteral("k")));
    QCOMPARE(other->unprotect(stored), std::nullopt);
    // Reading creates no key.
    QVERIFY(!QFile::exists(QDir(b.path()).filePath(QStringLiteral("k"))));
}

void TestSecretProtector::legacyClearValueIsReadAsIs()
{
    QTemporaryDir dir;
    auto p = createKeyFileSecretProtector(QDir(dir.path()).filePath(QStringLiteral("k")));
    // No key file exists in this directory, so clear text must be readable without one.
    QCOMPARE(p->unprotect(QStringLiteral("vecchia")), QStringLiteral("vecchia"));
}

void TestSecretProtector::credentialColumnsAreStoredProtected()
{
    TestScope ts;
    auto& helper = ts->get<DatabaseHelper>();
    auto db = *helper.initPlatformDatabase(QStringLiteral("Prova"));
    QSqlQuery q(db);
    QVERIFY(q.prepare(QStringLiteral("INSERT INTO tblAccount (AccountId, AccountUsername, AccountPassword, AccountValido) "
                                     "VALUES (1, 'mario', ?, 1), (2, 'luigi', ?, 1)")));
    q.addBindValue(helper.protectSecret(QStringLiteral("cifrata==")));
    // A missing password goes through the same call and must read back as missing, not as a sealed
    // empty text.
    q.addBindValue(helper.protectSecret(std::nullopt));
    QVERIFY(q.exec());

    QVERIFY(q.exec(QStringLiteral("SELECT * FROM tblAccount ORDER BY AccountId")));
    QVERIFY(q.next());
    // q.value gives the column as stored, still sealed; rowMap on the next line gives it opened.
    QVERIFY(SecretProtector::isProtected(q.value(QStringLiteral("AccountPassword")).toString()));
    QCOMPARE(Account::fromMap(helper.rowMap(q))->password, QStringLiteral("cifrata=="));
    QVERIFY(q.next());
    QCOMPARE(Account::fromMap(helper.rowMap(q))->password, std::nullopt);

    // A value that can no longer be opened reads as missing, the rest of the row stays readable.
    QVERIFY(q.exec(QStringLiteral("UPDATE tblAccount SET AccountPassword = 'orvsec1:AAAA' WHERE AccountId = 1")));
    QVERIFY(q.exec(QStringLiteral("SELECT * FROM tblAccount WHERE AccountId = 1")) && q.next());
    const auto account = Account::fromMap(helper.rowMap(q));
    QVERIFY(account.ok());
    QCOMPARE(account->password, std::nullopt);
    QCOMPARE(account->username, QStringLiteral("mario"));
}

void TestSecretProtector::legacyCredentialsAreProtectedOnOpen()
{
    TestScope ts;
    {
        auto& helper = ts->get<DatabaseHelper>();
        auto db = *helper.initPlatformDatabase(QStringLiteral("Prova"));
        QSqlQuery q(db);
        // Plain SQL bypasses protectSecret, which leaves clear text in the columns as in a
        // database filled before protection.
        QVERIFY(q.exec(QStringLiteral("INSERT INTO tblAccount (AccountId, AccountPassword, AccountValido) VALUES (1, 'inchiaro', 1)")));
        QVERIFY(q.exec(QStringLiteral("INSERT INTO tblUfficialeGara (UfficialeGaraRifGara, UfficialeGaraNome, UfficialeGaraRuolo, "
                                      "UfficialeGaraMatricola, UfficialeGaraComitato, UfficialeGaraSJ, UfficialeGaraInfoCertPin) "
                                      "VALUES (5, 'A', '1', 'M', 'C', 0, '1234')")));
        // Readable before the rewrite too.
        QVERIFY(q.exec(QStringLiteral("SELECT * FROM tblAccount")) && q.next());
        QCOMPARE(Account::fromMap(helper.rowMap(q))->password, QStringLiteral("inchiaro"));
        // The database is closed so that the next initPlatformDatabase really opens it again,
        // which is when the clear values are sealed.
        helper.closePlatformDatabase();
    }
    auto& helper = ts->get<DatabaseHelper>();
    auto db = *helper.initPlatformDatabase(QStringLiteral("Prova"));
    QSqlQuery q(db);
    QVERIFY(q.exec(QStringLiteral("SELECT AccountPassword FROM tblAccount")) && q.next());
    QVERIFY(SecretProtector::isProtected(q.value(0).toString()));
    QVERIFY(q.exec(QStringLiteral("SELECT * FROM tblAccount")) && q.next());
    QCOMPARE(Account::fromMap(helper.rowMap(q))->password, QStringLiteral("inchiaro"));
    // The certificate PIN sits in another table but follows the same rule: sealed in the column,
    // clear in rowMap.
    QVERIFY(q.exec(QStringLiteral("SELECT * FROM tblUfficialeGara")) && q.next());
    QVERIFY(SecretProtector::isProtected(q.value(QStringLiteral("UfficialeGaraInfoCertPin")).toString()));
    QCOMPARE(helper.rowMap(q).value(QStringLiteral("UfficialeGaraInfoCertPin")).toString(), QStringLiteral("1234"));
}

void TestSecretProtector::unusableProtectorStoresNothing()
{
    TestScope ts;
    // Set before the first use of the helper, so that sealing fails throughout the test.
    ts.platform->fakeSecretProtector->failSeal = true;
    auto& helper = ts->get<DatabaseHelper>();
    // A null result means the credential is dropped rather than written in clear.
    QVERIFY(helper.protectSecret(QStringLiteral("x")).isNull());
    // A legacy value that cannot be protected now stays readable.
    auto db = *helper.initPlatformDatabase(QStringLiteral("Prova"));
    QSqlQuery q(db);
    QVERIFY(q.exec(QStringLiteral("INSERT INTO tblAccount (AccountId, AccountPassword, AccountValido) VALUES (1, 'inchiaro', 1)")));
    helper.closePlatformDatabase();
    // This second open finds a clear value it cannot seal. It must still succeed and leave the
    // value alone, since overwriting it would lose the password.
    db = *helper.initPlatformDatabase(QStringLiteral("Prova"));
    QSqlQuery r(db);
    QVERIFY(r.exec(QStringLiteral("SELECT * FROM tblAccount")) && r.next());
    QCOMPARE(Account::fromMap(helper.rowMap(r))->password, QStringLiteral("inchiaro"));
}

// The class is declared in this .cpp file, so its moc output has to be included here, after the
// class. The guiless main runs the tests under QCoreApplication, without a display.
QTEST_GUILESS_MAIN(TestSecretProtector)
#include "test_secret_protector.moc"
