// The office's questions while it reads a file, and what they tell of it.
#include "platform/word/WordPrivate.h"

#include <com/sun/star/document/MacroExecMode.hpp>
#include <com/sun/star/lang/DisposedException.hpp>
#include <com/sun/star/task/PasswordRequest.hpp>
#include <com/sun/star/task/XInteractionAbort.hpp>
#include <com/sun/star/task/XInteractionDisapprove.hpp>
#include <com/sun/star/task/XInteractionHandler.hpp>
#include <com/sun/star/task/XInteractionRequest.hpp>
#include <com/sun/star/ucb/InteractiveIOException.hpp>
#include <com/sun/star/util/XCloseable.hpp>
#include <cppuhelper/implbase1.hxx>

#include <atomic>

namespace word::detail {


// Called by the office, on a thread of the connection.
struct Questions::Handler : cppu::WeakImplHelper1<css::task::XInteractionHandler> {
  // Set on the connection's thread and read by the thread that asked for the load, hence atomic.
  // They go from false to true and are not reset, so each load needs its own Questions.
  std::atomic<bool> password{false}, asked{false}, reading{false};

  void SAL_CALL handle(const Reference<css::task::XInteractionRequest> &request) override {
    asked = true;
    // Requests derived from PasswordRequest match too.
    if (request->getRequest().isExtractableTo(cppu::UnoType<css::task::PasswordRequest>::get()))
      password = true;
    if (request->getRequest().isExtractableTo(cppu::UnoType<css::ucb::InteractiveIOException>::get()))
      reading = true;
    const auto continuations = request->getContinuations();
    // The whole list is searched for an abort before a disapproval is accepted: offered approve,
    // disapprove and abort in that order, the abort is selected. With neither on offer, nothing is
    // selected and the request goes unanswered.
    for (const auto &c : continuations)
      if (Reference<css::task::XInteractionAbort>(c, UNO_QUERY).is()) {
        c->select();
        return;
      }
    for (const auto &c : continuations)
      if (Reference<css::task::XInteractionDisapprove>(c, UNO_QUERY).is()) {
        c->select();
        return;
      }
  }
};

// impl_ is a plain pointer for reading the flags; handler_ holds the count that keeps it valid.
Questions::Questions() : impl_(new Handler) { handler_ = static_cast<cppu::OWeakObject *>(impl_); }
Questions::~Questions() = default; // the reference owns the handler

Any Questions::handler() const {
  return Any(Reference<css::task::XInteractionHandler>(handler_, UNO_QUERY));
}

bool Questions::askedForPassword() const { return impl_->password.load(); }
bool Questions::askedAnything() const { return impl_->asked.load(); }
bool Questions::couldNotRead() const { return impl_->reading.load(); }

// Tries a hidden, read-only load and reports whether a password was requested on the way. A file
// that fails to load for another reason gives false.
bool protectedByPassword(Session &s, const QString &path) {
  Questions questions;
  try {
    const Any never(css::document::MacroExecMode::NEVER_EXECUTE);
    Reference<css::lang::XComponent> doc = s.desktop->loadComponentFromURL(
        fileUrl(path), "_blank", 0,
        props({prop("Hidden", Any(true)), prop("ReadOnly", Any(true)), prop("MacroExecutionMode", never),
               prop("InteractionHandler", questions.handler())}));
    markAsOurs(doc);
    // A refused close throws into the handlers below, and the answer still stands.
    if (Reference<css::util::XCloseable> c(doc, UNO_QUERY); c.is())
      c->close(true);
  } catch (const css::lang::DisposedException &) {
    // Must precede the general catch, which would take a lost connection for an unprotected file.
    throw;
  } catch (const css::uno::Exception &) {
    // not opened: what it asked on the way tells
  }
  return questions.askedForPassword();
}

} // namespace word::detail
