/** Sharing a project with friends: the members, their roles and the collaborators tab. */
export { CollaboratorsPane } from './components/CollaboratorsPane';
export { useMembers } from './store';
export { memberRole, isDuplicateMember, type MemberRole } from './roles';
