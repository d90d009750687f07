/*
 * Creates each service on the first call of its instance(), through a function-local static
 * pointer. The language runs that initialisation once even with several threads, and as nothing
 * deletes the objects, no destructor runs at exit.
 */
#include "app/core/services/inert_services.h"

namespace velmora {

SarvamSttService& SarvamSttService::instance() {
    static SarvamSttService* service = new SarvamSttService;
    return *service;
}

UserDataService& UserDataService::instance() {
    static UserDataService* service = new UserDataService;
    return *service;
}

AiOrderService& AiOrderService::instance() {
    static AiOrderService* service = new AiOrderService;
    return *service;
}

RestaurantAgentService::RestaurantAgentService() {
    AiOrderService::instance();
    UserDataService::instance();
}

RestaurantAgentService& RestaurantAgentService::instance() {
    static RestaurantAgentService* service = new RestaurantAgentService;
    return *service;
}

} // namespace velmora
