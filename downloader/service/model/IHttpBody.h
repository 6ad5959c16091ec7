#pragma once

#include <ostream>

namespace org::openapitools::client::model
{
/** A request body that writes its bytes into an output stream when the request is built. */
class IHttpBody
{
public:
    virtual ~IHttpBody() = default;

    /** Writes the whole body to the stream. */
    virtual void writeTo (std::ostream& stream) = 0;
};
} // namespace org::openapitools::client::model
