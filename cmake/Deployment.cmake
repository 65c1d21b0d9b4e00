# Deployment values of the product, in one place. Builds for another deployment set these cache
# variables (-DORVANEL_SUPABASE_PUBLISHABLE_KEY=...); the defaults are the development deployment.
set(ORVANEL_BUNDLE_IDENTIFIER "com.orvanel.lumet" CACHE STRING "Application identifier, reverse-domain form")
set(ORVANEL_SUPPORT_EMAIL "support@orvanel.com" CACHE STRING "Support e-mail address")
set(ORVANEL_SUPABASE_PROJECT_URL "https://orvanel-lumet.supabase.co" CACHE STRING "Backend project address")
set(ORVANEL_SUPABASE_PUBLISHABLE_KEY "sb_publishable_Orv4nelLumetPlaceholderKey_0001" CACHE STRING
    "Backend project's publishable client key")
set(ORVANEL_WEBSITE "https://orvanel.com" CACHE STRING "Product web site")
set(ORVANEL_POLICY_WEBSITE "https://orvanel.com/legal/" CACHE STRING "Base address of terms.html and privacy.html")

string(LENGTH "${ORVANEL_SUPABASE_PUBLISHABLE_KEY}" _orvanel_key_length)
if(NOT _orvanel_key_length EQUAL 46 OR NOT ORVANEL_SUPABASE_PUBLISHABLE_KEY MATCHES "^sb_publishable_[A-Za-z0-9_-]+$")
  message(FATAL_ERROR "ORVANEL_SUPABASE_PUBLISHABLE_KEY must be sb_publishable_ and 31 letters, digits, - or _")
endif()
foreach(_orvanel_address ORVANEL_SUPABASE_PROJECT_URL ORVANEL_WEBSITE ORVANEL_POLICY_WEBSITE)
  if(NOT ${_orvanel_address} MATCHES "^https://[^\"\\\\ ]+$")
    message(FATAL_ERROR "${_orvanel_address} must be an https address")
  endif()
endforeach()
foreach(_orvanel_text ORVANEL_BUNDLE_IDENTIFIER ORVANEL_SUPPORT_EMAIL)
  if(NOT ${_orvanel_text} MATCHES "^[A-Za-z0-9@._-]+$")
    message(FATAL_ERROR "${_orvanel_text} holds characters it cannot hold")
  endif()
endforeach()

configure_file(${PROJECT_SOURCE_DIR}/QuorlaCore/Store/ProductDeployment.hpp.in
               ${CMAKE_BINARY_DIR}/generated/Store/ProductDeployment.hpp @ONLY)
target_include_directories(QuorlaCore PUBLIC ${CMAKE_BINARY_DIR}/generated)
