#pragma once

namespace velmora {

// Process-wide single instances with no operations in this system; each is created on the first
// call of instance() and kept for the life of the process.

// Speech to text for order dictation.
class SarvamSttService {
public:
    static SarvamSttService& instance();

private:
    SarvamSttService() = default;
};

// Per-user data of the default application instance.
class UserDataService {
public:
    static UserDataService& instance();

private:
    UserDataService() = default;
};

class AiOrderService {
public:
    static AiOrderService& instance();

private:
    AiOrderService() = default;
};

// Creating it first creates the AiOrderService and UserDataService instances.
class RestaurantAgentService {
public:
    static RestaurantAgentService& instance();

private:
    RestaurantAgentService();
};

} // namespace velmora
