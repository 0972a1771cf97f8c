#include "shell/page_origin.hpp"

#include <gtest/gtest.h>

namespace tavrenok::shell {
namespace {

constexpr const char* kApp = "tavrenok://localhost/";
constexpr const char* kDropped = "file:///home/u/Downloads/page.html";

TEST(PageOrigin, NothingCountsAsTheApplicationsBeforeAPageHasCommitted) {
  const PageOrigin page;
  EXPECT_EQ(page.of_call(kApp), ExecutionContext::Remote);
}

TEST(PageOrigin, TheApplicationsCommittedPageIsLocalAcrossItsOwnRoutes) {
  PageOrigin page;
  page.committed(kApp);
  EXPECT_EQ(page.of_call(kApp), ExecutionContext::Local);
  EXPECT_EQ(page.of_call("tavrenok://localhost/configs?project=a&env=b"), ExecutionContext::Local);
}

// A foreign page that starts a load of the application's address keeps running until the
// new document commits; its calls in between must not count as the application's.
TEST(PageOrigin, AForeignPageLoadingTheApplicationStaysRemoteUntilTheNewPageCommits) {
  PageOrigin page;
  page.committed(kDropped);
  EXPECT_EQ(page.of_call(kDropped), ExecutionContext::Remote);
  EXPECT_EQ(page.of_call(kApp), ExecutionContext::Remote);  // load started, not committed
  page.committed(kApp);
  EXPECT_EQ(page.of_call(kApp), ExecutionContext::Local);
}

TEST(PageOrigin, TheApplicationsPageLeavingForAnotherIsRemoteFromTheStartOfTheLoad) {
  PageOrigin page;
  page.committed(kApp);
  EXPECT_EQ(page.of_call("https://example.com/"), ExecutionContext::Remote);
  page.committed("https://example.com/");
  EXPECT_EQ(page.of_call("https://example.com/"), ExecutionContext::Remote);
}

}  // namespace
}  // namespace tavrenok::shell
