/*
 * Fills the caller's catalog with the object types of the quiz, ranking and sign-in headers, one
 * add_object call per type. A type added to those headers is registered here only through its own
 * line.
 */
#include "online/objects.h"

#include "online/quiz.h"
#include "online/ranking.h"
#include "online/signin.h"

namespace q {

void add_online_objects(Catalog& c) {
  c.add_object<btn_facerank>();
  c.add_object<facebook_ini>();
  c.add_object<obj_Facebook_Init>();
  c.add_object<obj_get_id>();
  c.add_object<con_rank>();
  c.add_object<con_showrank2>();
  c.add_object<obj_rank2>();
  c.add_object<obj_top>();
  c.add_object<obj_down>();
  c.add_object<obj_save_facebook>();
  c.add_object<quizcre_quiz>();
  c.add_object<bi1_quiz>();
  c.add_object<bi2_quiz>();
  c.add_object<bi3_quiz>();
  c.add_object<btn_quizcre>();
  c.add_object<obj_quiz_hint>();
}

}  // namespace q
