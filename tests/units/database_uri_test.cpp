// A PostgreSQL URI's password never shows, however it is written.

#include "storage/database_uri.hpp"

#include <quorvel/database.hpp>

#include <gtest/gtest.h>

using quorvel::ShownDatabase;

TEST(DatabaseUri, PasswordsAreMaskedWhereverTheUriHoldsThem) {
    const std::pair<const char*, const char*> cases[] = {
        {"club.db", "club.db"},
        {"/tmp/a:b@c/club.db", "/tmp/a:b@c/club.db"}, // a file's path is shown as it is
        {"postgresql://club@localhost/club", "postgresql://club@localhost/club"},
        {"postgresql://club:s3cret@localhost:5432/club", "postgresql://club:***@localhost:5432/club"},
        {"postgres://club:p@ss@localhost/club", "postgres://club:***@localhost/club"},
        {"postgresql://club:p%40ss@localhost/club", "postgresql://club:***@localhost/club"},
        {"postgresql://club:pa?ss/x@localhost/club", "postgresql://club:***@localhost/club"},
        {"postgresql://localhost/club?password=s3cret", "postgresql://localhost/club?password=***"},
        {"postgresql://localhost/club?sslmode=off&PassWord=a@b&user=x",
         "postgresql://localhost/club?sslmode=off&PassWord=***&user=x"},
        {"postgresql://localhost/club?pass%77ord=s3cret", "postgresql://localhost/club?pass%77ord=***"},
        {"postgresql://u:pa?ss@h/db?password=x@y", "postgresql://u:***@h/db?password=***"},
    };
    for (const auto& [uri, shown] : cases)
        EXPECT_EQ(ShownDatabase(uri), shown) << uri;
    EXPECT_TRUE(quorvel::IsServerUri("postgres://h/db"));
    EXPECT_FALSE(quorvel::IsServerUri("postgresql:/h/db"));
}

TEST(DatabaseUri, MessagesLoseThePasswordAndWhatLibpqTakesForAHost) {
    EXPECT_EQ(quorvel::storage::WithoutPassword(
                  "could not translate host name \"ss@localhost\" to address: Name or service not known",
                  "postgresql://club:p@ss@localhost/club"),
              "could not translate host name \"***@localhost\" to address: Name or service not known");
    EXPECT_EQ(quorvel::storage::WithoutPassword("bad value s3cret", "postgresql://h/d?password=s3cret"),
              "bad value ***");
}
