/** Sign-in: the screen, its rules and the profile sync run after a sign-in. */
export { SignInScreen, type SignInScreenProps } from './components/SignInScreen';
export { syncProfile, signIn, signUp, requestPasswordReset, updatePassword } from './api';
export { profileFieldsFor, type Notice, type ProfileFields } from './rules';
export { useAuthScreen, type AuthMode } from './store';
