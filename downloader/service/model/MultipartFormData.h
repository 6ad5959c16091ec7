#pragma once

#include "downloader/service/model/HttpContent.h"
#include "downloader/service/model/IHttpBody.h"

#include <map>
#include <vector>

namespace org::openapitools::client::model
{
/** A multipart/form-data body. Each instance draws its own random boundary (a version 4 UUID
    from a generator seeded by the operating system). Not thread-safe. */
class MultipartFormData : public IHttpBody
{
public:
    MultipartFormData();
    ~MultipartFormData() override = default;

    /** Writes every part, in the order added, framed by the boundary. */
    void writeTo (std::ostream& stream) override;

    /** Appends the part; a later part of the same name replaces the earlier one in the lookup. */
    virtual void add (std::shared_ptr<HttpContent> content);
    virtual utility::string_t getBoundary();
    virtual std::shared_ptr<HttpContent> getContent (const utility::string_t& name) const;
    virtual bool hasContent (const utility::string_t& name) const;

private:
    std::vector<std::shared_ptr<HttpContent>> contents;
    utility::string_t boundary;
    std::map<utility::string_t, std::shared_ptr<HttpContent>> contentLookup;
};
} // namespace org::openapitools::client::model
