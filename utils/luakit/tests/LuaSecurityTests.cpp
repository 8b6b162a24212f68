// Digest, scrambling, verified resource scripts and the version list.

#include "LuaTestFixture.h"

#include "luakit/LuaSecurity.h"
#include "luakit/LuakitVersion.h"

#include <QFile>
#include <QTemporaryDir>

TEST(LuaSecurityTest, DigestMatchesRfc1321)
{
    EXPECT_EQ(LuaSecuritySign(QByteArray()), "d41d8cd98f00b204e9800998ecf8427e");
    EXPECT_EQ(LuaSecuritySign("abc"), "900150983cd24fb0d6963f7d28e17f72");
    EXPECT_EQ(LuaSecuritySign("message digest"), "f96b697d7cb7938d525a2f31aaf161d0");
}

TEST(LuaSecurityTest, DecodeUndoesEncode)
{
    QByteArray all;
    for (int i = 0; i < 256; ++i)
        all.append(char(i));
    for (const QByteArray& bytes : {QByteArray(), QByteArray(1, '\0'), all})
    {
        const QString text = LuaSecurityEncode(bytes);
        EXPECT_EQ(LuaSecurityDecode(text), bytes);
        // Base64 of the data and the key byte.
        EXPECT_EQ(QByteArray::fromBase64(text.toLatin1()).size(), bytes.isEmpty() ? 0 : bytes.size() + 1);
    }
    EXPECT_TRUE(LuaSecurityEncode(QByteArray()).isEmpty());
}

using LuaVerifiedScriptTest = LuaTest;

TEST_F(LuaVerifiedScriptTest, OnlyMatchingResourcesRun)
{
    env.setRsrcPath({":/luakit_tests/scripts"});
    const QString signature = "e0689c25c8c65334cf919d9043026dad";  // md5sum of verified.lua
    QString error;
    ASSERT_TRUE(env.runVerifiedRsrcScript("verified.lua", QString(), signature, false, error))
        << str(error);
    EXPECT_TRUE(env.getGlobal("verified").toBool());

    // tampered.lua differs from verified.lua in one byte.
    EXPECT_FALSE(env.runVerifiedRsrcScript("tampered.lua", QString(), signature, false, error));
    EXPECT_EQ(error, "Error verifying resource [tampered.lua] signature");
    EXPECT_FALSE(env.getGlobal("verifiee").isValid());

    EXPECT_FALSE(env.runVerifiedRsrcScript("absent.lua", QString(), signature, false, error));
    EXPECT_EQ(error, "Error loading resource [absent.lua]. Tried options:\n"
                     ":/luakit_tests/scripts/absent.lua");
    expectStackUnchanged();
}

TEST_F(LuaVerifiedScriptTest, EncodedResourceIsSignedAsStored)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QByteArray stored = LuaSecurityEncode("decoded = 'yes'").toLatin1();
    QFile file(dir.filePath("enc.lua"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(stored);
    file.close();
    env.setRsrcPath({dir.path()});
    QString error;
    ASSERT_TRUE(env.runVerifiedRsrcScript("enc.lua", QString(), LuaSecuritySign(stored), true, error))
        << str(error);
    EXPECT_EQ(env.getGlobal("decoded").toString(), "yes");
    expectStackUnchanged();
}

TEST(LuakitVersionTest, VersionListIsExact)
{
    EXPECT_EQ(LuakitVersionInfo(), (QStringList{"2.1.0", "Jun-10-2024", "3871",
                                                "Jun-10-2024 19:18:11", "4121", "utils/luakit"}));
}
